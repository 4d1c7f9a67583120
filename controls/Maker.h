#pragma once
// The maker's addresses: reserved example addresses, opened by the hyperlink labels.
#define QUILLO_MAKER_WEB_ADDRESS "http://www.example.com/quillo"
#define QUILLO_MAKER_EMAIL_ADDRESS "mailto:quillo@example.com"
