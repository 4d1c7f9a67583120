// The public address fetch through libcurl.
#include "net/PublicAddress.h"

#include "net/DnsToIp.h"
#include "net/PublicAddressRules.h"
#include "net/TcpCounters.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
// Its calls go through pointers taken at run time (see TCurlApi): no type-checking wrappers.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <memory>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <string>
#include <strings.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace
{

// libcurl (and the OpenSSL it brings) is loaded on the first fetch, not at start: every
// other command, in the window and in quillo-cli, starts without it and the dozens of
// libraries it depends on. Its functions are taken by name; the OpenSSL ones come from
// the libraries libcurl itself loaded.
constexpr const char* CurlLibrary = "libcurl.so.4";

struct TCurlApi {
    bool Loaded = false;
    decltype(&::curl_easy_cleanup) curl_easy_cleanup = nullptr;
    decltype(&::curl_multi_cleanup) curl_multi_cleanup = nullptr;
    decltype(&::curl_slist_free_all) curl_slist_free_all = nullptr;
    decltype(&::curl_slist_append) curl_slist_append = nullptr;
    decltype(&::curl_easy_init) curl_easy_init = nullptr;
    decltype(&::curl_multi_init) curl_multi_init = nullptr;
    decltype(&::curl_easy_setopt) curl_easy_setopt = nullptr;
    decltype(&::curl_multi_add_handle) curl_multi_add_handle = nullptr;
    decltype(&::curl_multi_perform) curl_multi_perform = nullptr;
    decltype(&::curl_multi_poll) curl_multi_poll = nullptr;
    decltype(&::curl_multi_info_read) curl_multi_info_read = nullptr;
    decltype(&::curl_multi_remove_handle) curl_multi_remove_handle = nullptr;
    decltype(&::curl_easy_getinfo) curl_easy_getinfo = nullptr;
    decltype(&::SSL_CTX_get_cert_store) SSL_CTX_get_cert_store = nullptr;
    decltype(&::X509_STORE_load_file) X509_STORE_load_file = nullptr;
};

const TCurlApi& Api()
{
    static const TCurlApi api = [] {
        TCurlApi api;
        void* library = ::dlopen(CurlLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return api;
        bool all = true;
        auto Load = [&](auto& Function, const char* Name) {
            Function = reinterpret_cast<std::remove_reference_t<decltype(Function)>>(::dlsym(library, Name));
            all = all && Function;
        };
        Load(api.curl_easy_cleanup, "curl_easy_cleanup");
        Load(api.curl_multi_cleanup, "curl_multi_cleanup");
        Load(api.curl_slist_free_all, "curl_slist_free_all");
        Load(api.curl_slist_append, "curl_slist_append");
        Load(api.curl_easy_init, "curl_easy_init");
        Load(api.curl_multi_init, "curl_multi_init");
        Load(api.curl_easy_setopt, "curl_easy_setopt");
        Load(api.curl_multi_add_handle, "curl_multi_add_handle");
        Load(api.curl_multi_perform, "curl_multi_perform");
        Load(api.curl_multi_poll, "curl_multi_poll");
        Load(api.curl_multi_info_read, "curl_multi_info_read");
        Load(api.curl_multi_remove_handle, "curl_multi_remove_handle");
        Load(api.curl_easy_getinfo, "curl_easy_getinfo");
        Load(api.SSL_CTX_get_cert_store, "SSL_CTX_get_cert_store");
        Load(api.X509_STORE_load_file, "X509_STORE_load_file");
        api.Loaded = all; // the library stays loaded for the rest of the process
        return api;
    }();
    return api;
}

using namespace PublicAddressRules;
constexpr int PollInterval = 100; // ms, how often the silence is checked

using TClock = std::chrono::steady_clock;

// A connection of the fetch and how many bytes its peer had sent at the last look.
struct TPeerSocket {
    curl_socket_t Fd;
    std::uint64_t Received;
};

// What one fetch keeps between libcurl's callbacks.
struct TFetch {
    std::string Body;
    TClock::time_point LastData = TClock::now(); // the last byte from the peer, or the start
    curl_off_t Downloaded = 0;
    std::vector<TPeerSocket> Sockets; // open connections, watched for incoming bytes
    std::string Location;             // the Location header of the latest answer, if any
    int Requests = 0;                 // requests about to be sent so far, redirects included
    bool StartsLocal = false;         // the first request went to a local or private address
    std::string Refusal;              // why a redirect was refused, when one was
};

// A byte from the peer on any open connection (TLS records, handshake included) ends a silence.
void WatchSockets(TFetch& Fetch)
{
    for (auto& s : Fetch.Sockets) {
        std::uint64_t received = 0;
        if (TcpBytesReceived(s.Fd, received) && received != s.Received) {
            s.Received = received;
            Fetch.LastData = TClock::now();
        }
    }
}

// A new connection: the wait for its peer starts now.
int SocketOpened(void* User, curl_socket_t Fd, curlsocktype)
{
    auto* fetch = static_cast<TFetch*>(User);
    fetch->Sockets.push_back({Fd, 0});
    fetch->LastData = TClock::now();
    return CURL_SOCKOPT_OK;
}

int SocketClosing(void* User, curl_socket_t Fd)
{
    auto* fetch = static_cast<TFetch*>(User);
    std::erase_if(fetch->Sockets, [Fd](const TPeerSocket& S) { return S.Fd == Fd; });
    return ::close(Fd);
}

std::size_t WriteBody(char* Data, std::size_t Size, std::size_t Count, void* User)
{
    auto* fetch = static_cast<TFetch*>(User);
    const std::size_t bytes = Size * Count;
    fetch->LastData = TClock::now();
    if (fetch->Body.size() + bytes > MaxBody)
        return 0; // ends the transfer with an error
    fetch->Body.append(Data, bytes);
    return bytes;
}

std::size_t ReadHeader(char* Data, std::size_t Size, std::size_t Count, void* User)
{
    auto* fetch = static_cast<TFetch*>(User);
    fetch->LastData = TClock::now();
    std::string line(Data, Size * Count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        fetch->Location.clear(); // a new answer
    } else if (line.size() > 9 && strncasecmp(line.c_str(), "location:", 9) == 0) {
        const std::size_t value = line.find_first_not_of(" \t", 9);
        fetch->Location = value == std::string::npos ? std::string() : line.substr(value);
    }
    return Size * Count;
}

// Before each request, redirects included, with the address the connection goes to: a
// fetch that began at a public address is not led on to a local or private one.
int BeforeRequest(void* User, char* PeerAddress, char*, int, int)
{
    auto* fetch = static_cast<TFetch*>(User);
    const std::string address = PeerAddress ? PeerAddress : "";
    const bool local = IsLocalOrPrivateAddress(address);
    if (fetch->Requests++ == 0)
        fetch->StartsLocal = local;
    else if (local && !fetch->StartsLocal) {
        fetch->Refusal = RefusedAddressText(address);
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// Body bytes of responses that libcurl reads past on its own (redirects) count as data too.
int Progress(void* User, curl_off_t DownloadedNow, curl_off_t, curl_off_t, curl_off_t)
{
    auto* fetch = static_cast<TFetch*>(User);
    if (DownloadedNow != fetch->Downloaded) {
        fetch->Downloaded = DownloadedNow;
        fetch->LastData = TClock::now();
    }
    return 0;
}

// Adds the extra CA bundle to the store that already holds the system's authorities.
CURLcode AddCaFile(CURL*, void* SslContext, void* File)
{
    X509_STORE* store = Api().SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(SslContext));
    if (!store || Api().X509_STORE_load_file(store, static_cast<const char*>(File)) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

struct TEasyDeleter {
    void operator()(CURL* Easy) const { Api().curl_easy_cleanup(Easy); }
};
struct TMultiDeleter {
    void operator()(CURLM* Multi) const { Api().curl_multi_cleanup(Multi); }
};
struct TListDeleter {
    void operator()(curl_slist* List) const { Api().curl_slist_free_all(List); }
};

// The URL's host and port when the host is a name ("" otherwise): libcurl's own lookup
// cannot be bounded (it waits for the resolver when the handle is closed), so the name is
// looked up first, inside the fetch's time, and handed to libcurl with the address.
std::pair<std::string, std::string> UrlHostName(const std::string& Url)
{
    std::string rest, port;
    for (const auto& [scheme, defaultPort] : {std::pair{"https://", "443"}, std::pair{"http://", "80"}})
        if (Url.rfind(scheme, 0) == 0) {
            rest = Url.substr(std::char_traits<char>::length(scheme));
            port = defaultPort;
        }
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string::npos)
        rest = rest.substr(at + 1);
    if (rest.empty() || rest.front() == '[')
        return {};
    if (const auto colon = rest.find(':'); colon != std::string::npos) {
        port = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
    }
    if (rest.empty() || IsDottedIpv4(rest) || port.empty())
        return {};
    return {rest, port};
}

} // namespace

std::string GetPublicAddress(const std::string& URL, const std::atomic<bool>& Stop, std::string& Why)
{
    const std::string failed = "error";
    if (URL.empty() || URL.find('\0') != std::string::npos || !Api().Loaded)
        return failed;
    const auto begun = TClock::now();
    // The host's name, looked up inside the call's time (see UrlHostName).
    curl_slist* resolved = nullptr;
    if (const auto [host, port] = UrlHostName(URL); !host.empty()) {
        const std::optional<std::string> address = FirstIpv4AddressBy(host, begun + CallLimit, &Stop);
        if (!address || address->empty())
            return failed;
        resolved = Api().curl_slist_append(nullptr, (host + ":" + port + ":" + *address).c_str());
        if (!resolved)
            return failed;
    }
    // Declared before the handles that use it, so that it goes last.
    std::unique_ptr<curl_slist, TListDeleter> resolve(resolved);
    // Declared before the handles: closing them closes sockets, which reports to it.
    TFetch fetch;
    // Our own Accept and User-Agent, in this order, take the place of libcurl's defaults.
    curl_slist* list = nullptr;
    for (const std::string& line : {std::string(AcceptHeader), std::string("User-Agent: ") + UserAgent}) {
        curl_slist* longer = Api().curl_slist_append(list, line.c_str());
        if (!longer) {
            Api().curl_slist_free_all(list);
            return failed;
        }
        list = longer;
    }
    // Declared before the handles that use it, so that it goes last.
    std::unique_ptr<curl_slist, TListDeleter> headers(list);
    std::unique_ptr<CURL, TEasyDeleter> easy(Api().curl_easy_init());
    std::unique_ptr<CURLM, TMultiDeleter> multi(Api().curl_multi_init());
    if (!easy || !multi)
        return failed;

    const char* caFile = std::getenv("QUILLO_CA_FILE");
    CURL* e = easy.get();
    bool set =
        Api().curl_easy_setopt(e, CURLOPT_URL, URL.c_str()) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        // A redirect to plain http would hand the answer to anyone on the path.
        Api().curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) ==
            CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_MAXREDIRS, MaxRedirects) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_COOKIEFILE, "") == CURLE_OK // cookies in memory, for this call only
        && Api().curl_easy_setopt(e, CURLOPT_PROXY, "") == CURLE_OK   // never a proxy from the environment
        && Api().curl_easy_setopt(e, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4)) ==
               CURLE_OK // the IPv4 address is wanted
        && Api().curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(CallLimit.count())) ==
               CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(CallLimit.count())) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_WRITEDATA, &fetch) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &ReadHeader) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_HEADERDATA, &fetch) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Progress) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_XFERINFODATA, &fetch) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &SocketOpened) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, &fetch) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &SocketClosing) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, &fetch) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &BeforeRequest) == CURLE_OK &&
        Api().curl_easy_setopt(e, CURLOPT_PREREQDATA, &fetch) == CURLE_OK;
    if (set && resolve)
        set = Api().curl_easy_setopt(e, CURLOPT_RESOLVE, resolve.get()) == CURLE_OK;
    if (set && caFile && *caFile)
        set = Api().curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &AddCaFile) == CURLE_OK &&
              Api().curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, caFile) == CURLE_OK;
    if (!set || Api().curl_multi_add_handle(multi.get(), e) != CURLM_OK)
        return failed;

    // The transfer is driven here rather than by curl_easy_perform so that silence can be
    // measured from the last byte received: libcurl's low-speed check averages over a window.
    CURLcode result = CURLE_OK;
    bool silent = false;
    // The time-out counts from the call, the lookup included.
    const auto start = begun;
    fetch.LastData = TClock::now();
    int running = 1;
    while (running) {
        if (Api().curl_multi_perform(multi.get(), &running) != CURLM_OK)
            break;
        if (!running)
            break;
        WatchSockets(fetch);
        const auto now = TClock::now();
        if (now - fetch.LastData >= SilenceLimit || now - start >= CallLimit || Stop.load()) {
            silent = true;
            break;
        }
        if (Api().curl_multi_poll(multi.get(), nullptr, 0, PollInterval, nullptr) != CURLM_OK)
            break;
    }
    bool finished = false;
    int queued = 0;
    while (CURLMsg* message = Api().curl_multi_info_read(multi.get(), &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == e) {
            result = message->data.result;
            finished = true;
        }
    Api().curl_multi_remove_handle(multi.get(), e);
    if (!fetch.Refusal.empty()) {
        Why = fetch.Refusal;
        return failed;
    }
    if (silent || !finished)
        return failed;
    // The first URL's scheme was accepted before anything was received: a protocol refused
    // after an answer with a location is the redirect's.
    if (result == CURLE_UNSUPPORTED_PROTOCOL && !fetch.Location.empty()) {
        Why = RefusedRedirectText(fetch.Location);
        return failed;
    }
    if (result == CURLE_TOO_MANY_REDIRECTS)
        return {};
    if (result != CURLE_OK)
        return failed;

    long status = 0;
    char* contentType = nullptr;
    Api().curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    Api().curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &contentType);
    return PublicAddressAnswer(status, contentType, fetch.Body);
}
