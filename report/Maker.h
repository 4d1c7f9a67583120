#pragma once
// The maker's addresses: reserved example addresses, opened by the hyperlink labels and
// named in every report's header line.
#define QUILLO_MAKER_WEB_ADDRESS "http://www.example.com/quillo"
#define QUILLO_MAKER_EMAIL_ADDRESS "mailto:quillo@example.com"
