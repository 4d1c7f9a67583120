// The public address fetch through WinHTTP, by the same rules as on Linux.
#include "net/PublicAddress.h"

#include "net/PublicAddressRules.h"
#include "net/windows/WideText.h"

#include <windows.h>

#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{

using namespace PublicAddressRules;
// How often the watch of a call looks at the caller's stop flag.
constexpr auto StopCheck = std::chrono::milliseconds(100);

struct TInternetHandle {
    HINTERNET Handle = nullptr;
    explicit TInternetHandle(HINTERNET H) : Handle(H) {}
    ~TInternetHandle()
    {
        if (Handle)
            ::WinHttpCloseHandle(Handle);
    }
    TInternetHandle(const TInternetHandle&) = delete;
    TInternetHandle& operator=(const TInternetHandle&) = delete;
};

struct TStoreCloser {
    void operator()(HCERTSTORE Store) const { ::CertCloseStore(Store, 0); }
};
using TStore = std::unique_ptr<void, TStoreCloser>;

// The certificates of a PEM bundle in a store of their own; none when the file holds none.
TStore LoadCaFile(const char* File)
{
    std::ifstream in(File, std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TStore store(::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
    if (!store)
        return nullptr;
    constexpr std::string_view Begin = "-----BEGIN CERTIFICATE-----";
    constexpr std::string_view End = "-----END CERTIFICATE-----";
    int added = 0;
    for (std::size_t at = pem.find(Begin); at != std::string::npos; at = pem.find(Begin, at + 1)) {
        const std::size_t end = pem.find(End, at);
        if (end == std::string::npos)
            break;
        const std::string block = pem.substr(at, end + End.size() - at);
        DWORD size = 0;
        if (!::CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                                    CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
            continue;
        std::string der(size, '\0');
        if (!::CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                                    CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()), &size,
                                    nullptr, nullptr))
            continue;
        if (::CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING,
                                               reinterpret_cast<const BYTE*>(der.data()), size,
                                               CERT_STORE_ADD_REPLACE_EXISTING, nullptr))
            ++added;
    }
    return added > 0 ? std::move(store) : nullptr;
}

// The server's certificate chains to a root of the bundle (or one the system trusts) and
// names the host.
bool ServerTrusted(HINTERNET Request, HCERTSTORE Authorities, const std::wstring& Host)
{
    PCCERT_CONTEXT server = nullptr;
    DWORD size = sizeof server;
    if (!::WinHttpQueryOption(Request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size) || !server)
        return false;
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    bool trusted = false;
    if (::CertGetCertificateChain(nullptr, server, nullptr, Authorities, &para, 0, nullptr, &chain) &&
        chain && chain->cChain > 0) {
        const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
        const DWORD errors =
            chain->TrustStatus.dwErrorStatus &
            ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_REVOCATION_STATUS_UNKNOWN |
                                CERT_TRUST_IS_OFFLINE_REVOCATION);
        const PCCERT_CONTEXT root =
            simple->cElement > 0 ? simple->rgpElement[simple->cElement - 1]->pCertContext : nullptr;
        bool rootKnown = !(chain->TrustStatus.dwErrorStatus & CERT_TRUST_IS_UNTRUSTED_ROOT);
        if (!rootKnown && root) {
            PCCERT_CONTEXT found = ::CertFindCertificateInStore(Authorities, X509_ASN_ENCODING, 0,
                                                                CERT_FIND_EXISTING, root, nullptr);
            rootKnown = found != nullptr;
            if (found)
                ::CertFreeCertificateContext(found);
        }
        if (errors == 0 && rootKnown) {
            // The name and the use, the root's trust already settled above.
            SSL_EXTRA_CERT_CHAIN_POLICY_PARA extra{};
            extra.cbSize = sizeof extra;
            extra.dwAuthType = AUTHTYPE_SERVER;
            extra.fdwChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
            extra.pwszServerName = const_cast<wchar_t*>(Host.c_str());
            CERT_CHAIN_POLICY_PARA policy{};
            policy.cbSize = sizeof policy;
            policy.pvExtraPolicyPara = &extra;
            CERT_CHAIN_POLICY_STATUS status{};
            status.cbSize = sizeof status;
            trusted = ::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) &&
                      status.dwError == 0;
        }
    }
    if (chain)
        ::CertFreeCertificateChain(chain);
    ::CertFreeCertificateContext(server);
    return trusted;
}

// Ends the call when it has taken CallLimit, or within a tenth of a second once Stop is
// set: closing the request handle makes the blocking call that waits on it return with an
// error.
class TCallLimit
{
  public:
    TCallLimit(HINTERNET Request, const std::atomic<bool>& Stop)
        : FThread([this, Request, &Stop] {
              const auto deadline = std::chrono::steady_clock::now() + CallLimit;
              std::unique_lock lock(FMutex);
              while (!FFinished) {
                  const auto now = std::chrono::steady_clock::now();
                  if (now >= deadline || Stop.load()) {
                      FExpired = true;
                      ::WinHttpCloseHandle(Request);
                      return;
                  }
                  FDone.wait_for(lock,
                                 std::min<std::chrono::steady_clock::duration>(deadline - now, StopCheck));
              }
          })
    {
    }
    ~TCallLimit() { Finish(); }
    TCallLimit(const TCallLimit&) = delete;
    TCallLimit& operator=(const TCallLimit&) = delete;
    // Stops the watch; true when the limit had already ended the call (the request handle
    // is closed then).
    bool Finish()
    {
        {
            std::lock_guard lock(FMutex);
            FFinished = true;
        }
        FDone.notify_all();
        if (FThread.joinable())
            FThread.join();
        return FExpired;
    }

  private:
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FFinished = false;
    bool FExpired = false;
    std::thread FThread;
};

// A redirect's location leads to https: an https URL, or one relative to an https one
// (Secure: the URL it is relative to).
bool UrlIsHttps(const std::string& Location, bool Secure)
{
    const std::size_t colon = Location.find(':');
    const auto schemeChar = [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    };
    if (colon == std::string::npos || colon == 0 ||
        !std::all_of(Location.begin(), Location.begin() + static_cast<std::ptrdiff_t>(colon), schemeChar))
        return Secure; // no scheme: relative, on the same scheme
    std::string scheme = Location.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "https";
}

std::string QueryHeader(HINTERNET Request, DWORD Which)
{
    DWORD size = 0;
    ::WinHttpQueryHeaders(Request, Which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                          WINHTTP_NO_HEADER_INDEX);
    if (size == 0)
        return {};
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (!::WinHttpQueryHeaders(Request, Which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                               WINHTTP_NO_HEADER_INDEX))
        return {};
    value.resize(size / sizeof(wchar_t));
    return Utf8FromWide(value);
}

} // namespace

std::string GetPublicAddress(const std::string& URL, const std::atomic<bool>& Stop, std::string& Why)
{
    const std::string failed = "error";
    if (URL.empty() || URL.find('\0') != std::string::npos || Stop.load())
        return failed;
    std::wstring url = WideFromUtf8(URL);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(url.c_str(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
        parts.dwHostNameLength == 0)
        return failed;
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength)
                                        : std::wstring());
    if (parts.lpszExtraInfo)
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty())
        path = L"/";
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    // No agent of the session's own: the User-Agent goes with Accept, in that order; never a
    // proxy, whatever the environment or the system's settings say.
    TInternetHandle session(::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                          WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.Handle)
        return failed;
    const int silence = static_cast<int>(SilenceLimit.count());
    ::WinHttpSetTimeouts(session.Handle, silence, silence, silence, silence);
    TInternetHandle connection(::WinHttpConnect(session.Handle, host.c_str(), parts.nPort, 0));
    if (!connection.Handle)
        return failed;
    // Owned by the call limit's watch once it runs: it may close it.
    HINTERNET request =
        ::WinHttpOpenRequest(connection.Handle, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                             WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
    if (!request)
        return failed;

    DWORD redirects = MaxRedirects;
    // Redirects are followed to https only: from https WinHTTP itself refuses the way down
    // to http; from an http service URL none is followed. A redirect not followed comes
    // back as the answer and is refused below.
    DWORD policy =
        secure ? WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP : WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    // Each call on connections of its own: a pooled one would skip the authority check
    // this call makes (and carry another call's state).
    DWORD noKeepAlive = WINHTTP_DISABLE_KEEP_ALIVE;
    bool set = ::WinHttpSetOption(request, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                                  sizeof redirects) &&
               ::WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy) &&
               ::WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &noKeepAlive, sizeof noKeepAlive);
    // An extra CA bundle: the system's check of the authority is set aside and made here,
    // against the bundle and the system's store together.
    TStore authorities;
    if (const char* caFile = std::getenv("QUILLO_CA_FILE"); set && caFile && *caFile) {
        authorities = LoadCaFile(caFile);
        if (!authorities)
            set = false;
        DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
        set = set && ::WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
    }
    std::wstring headers = WideFromUtf8(std::string(AcceptHeader) + "\r\nUser-Agent: " + UserAgent);
    set = set && ::WinHttpAddRequestHeaders(request, headers.c_str(), static_cast<DWORD>(headers.size()),
                                            WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
    if (!set) {
        ::WinHttpCloseHandle(request);
        return failed;
    }

    TCallLimit limit(request, Stop);
    bool ok =
        ::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
        ::WinHttpReceiveResponse(request, nullptr);
    const DWORD error = ok ? 0 : ::GetLastError();
    if (ok && secure && authorities && !ServerTrusted(request, authorities.get(), host))
        ok = false;
    DWORD status = 0;
    DWORD statusSize = sizeof status;
    if (ok)
        ok = ::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                                   WINHTTP_NO_HEADER_INDEX);
    std::string contentType = ok ? QueryHeader(request, WINHTTP_QUERY_CONTENT_TYPE) : std::string();
    const std::string location =
        ok && status >= 300 && status <= 399 ? QueryHeader(request, WINHTTP_QUERY_LOCATION) : std::string();
    std::string body;
    while (ok) {
        DWORD available = 0;
        if (!::WinHttpQueryDataAvailable(request, &available)) {
            ok = false;
            break;
        }
        if (available == 0)
            break;
        if (body.size() + available > MaxBody) {
            ok = false;
            break;
        }
        const std::size_t at = body.size();
        body.resize(at + available);
        DWORD read = 0;
        if (!::WinHttpReadData(request, body.data() + at, available, &read)) {
            ok = false;
            break;
        }
        body.resize(at + read);
    }
    const bool expired = limit.Finish();
    if (!expired)
        ::WinHttpCloseHandle(request);
    if (expired)
        return failed;
    // A redirect to anything but https was not followed: refused, with the reason.
    if (!location.empty() && !UrlIsHttps(location, secure)) {
        Why = RefusedRedirectText(location);
        return failed;
    }
    // The tenth redirect response ends the call: no address and no error either.
    if (error == ERROR_WINHTTP_REDIRECT_FAILED || (ok && status >= 300 && status <= 399))
        return {};
    if (!ok)
        return failed;
    return PublicAddressAnswer(static_cast<long>(status), contentType.empty() ? nullptr : contentType.c_str(),
                               body);
}
