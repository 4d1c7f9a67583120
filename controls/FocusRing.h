#pragma once
// A ring in the palette's highlight colour around a control while it has the keyboard
// focus, drawn over what the style draws: some styles show the focus of a radio button
// or check box only around its caption, and a caption-less one shows none at all.
class QWidget;

void ShowFocusRing(QWidget* Control);
