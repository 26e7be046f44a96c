/*
 * Finds, lists, reads and changes calendars on a CalDAV server, and finds and reads address books
 * by CardDAV, one blocking request at a time. The public methods build the XML and hand it to
 * Impl::Send, which checks the address, follows redirects and waits in a local event loop; Multi
 * then parses a 207 answer, and Describe words a failure for Error(). Listing, reading and writing
 * work on the collection currently set, so UseCalendar or FindOrMakeCalendar comes before them
 * unless the server address is itself the calendar. Address books borrow the same machinery by
 * swapping the collection for the length of one call.
 */
#include "sync/caldavclient.h"

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "sync/davlisting.h"
#include "sync/multistatus.h"

namespace calsync {

namespace {

using Outcome = ActionResult::Outcome;

// An answer that is no multistatus (a PUT's, an error page) needs no more than this.
constexpr qint64 kMaxSmallBody = 1 << 20;
constexpr int kMaxRedirects = 5;
// Sync-collection answers cut short by the server, asked on from, before the listing is given
// up: each must bring at least one change, and a server that truncates gives hundreds.
constexpr int kMaxTruncatedRounds = 100;
// Address-book homes followed, and address books: each home costs a request, and the books'
// URLs are kept in one setting.
constexpr std::size_t kMaxBookHomes = 4;
constexpr std::size_t kMaxAddressBooks = 64;
// Measured on the percent-encoded form, in which a space counts as three characters.
constexpr std::size_t kMaxBookUrl = 1000;

const QByteArray kXmlType = "application/xml; charset=utf-8";
const QByteArray kCalendarType = "text/calendar; charset=utf-8";

// Asked of the server address, the principal and the homes alike, so that one answer can settle
// several steps: an address that is itself a calendar needs no second request.
const QByteArray kDiscoveryProps =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" "
    "xmlns:r=\"urn:ietf:params:xml:ns:carddav\"><d:prop>"
    "<d:resourcetype/><d:displayname/><d:current-user-principal/><c:calendar-home-set/><r:addressbook-home-set/>"
    "<c:supported-calendar-component-set/><d:supported-report-set/>"
    "</d:prop></d:propfind>";
// For the listing by PROPFIND in ListCollection, used where sync-collection is not offered.
const QByteArray kEtagProps =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getetag/></d:prop></d:propfind>";

// What one request came to: an HTTP answer, a network failure, or an address that was not asked.
// The status alone does not tell success, since a body cut off at the size limit can still come
// with 207; timedOut and tooLarge have to be looked at as well.
struct Answer {
    int status = 0;  // 0: no HTTP answer came
    QByteArray body;
    QUrl url;        // where it came from, after redirects
    QByteArray etag;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    QString reason;
    bool timedOut = false;
    bool tooLarge = false;
    std::string refusal;  // an address not asked at all, and why
};

bool IsLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool IsHttps(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

QString Origin(const QUrl& url) {
    return url.scheme().toLower() + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(IsHttps(url) ? 443 : 80));
}

// "http://127.0.0.1:5232": how the user is told which server it was.
std::string ServerOf(const QUrl& url) {
    // User name and password are cut off as well, so that they do not show in a message built from
    // this.
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString()
        .toStdString();
}

// Names, sync tokens and hrefs pass through here on their way into a request; a bare ampersand in
// an href would make the whole XML unreadable.
QByteArray Escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped().toUtf8(); }

// Resolving a relative reference replaces what follows the last slash: "x.ics" against "/cal"
// gives "/x.ics", against "/cal/" it gives "/cal/x.ics". The slash also gives a collection one
// spelling for comparing.
QUrl WithSlash(QUrl url) {
    if (!url.path().endsWith(QLatin1Char('/'))) url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

// The one form in which a collection's URL is kept and compared: a path with a space stays one
// word ("%20") in the settings' list.
std::string Encoded(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

// Stands in for the display name of a collection that has none: "/dav/work/" gives "work". Empty
// parts are skipped, so the closing slash does no harm, and a bare "/" gives an empty string.
std::string LastPathPart(const QUrl& url) {
    QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? std::string() : parts.back().toStdString();
}

}  // namespace

struct CalDavClient::Impl {
    Impl(const std::string& serverUrl, const std::string& user, const std::string& password, int requestMs)
        : server(QUrl(QString::fromStdString(serverUrl))), origin(Origin(server)), deadlineMs(requestMs) {
        // One of the two is enough for a header; with both empty, requests go out without one.
        if (!user.empty() || !password.empty())
            authorization = "Basic " + QByteArray::fromStdString(user + ':' + password).toBase64();
    }

    // Made for the first https:// request alone: loading the TLS library and its authorities
    // costs a plain pass to this machine most of its time.
    bool PrepareTls() {
        // A filled ssl marks the work as done, so the certificates are read once. A failure stays
        // in caError and is given again for later https requests.
        if (ssl) return caError.empty();
        ssl.emplace(QSslConfiguration::defaultConfiguration());
        // Another authority than the system's, as OpenSSL's own variable names it; loaded here
        // so that it means the same whichever TLS backend Qt uses.
        if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) {
            const QList<QSslCertificate> authorities = QSslCertificate::fromPath(QString::fromLocal8Bit(file));
            if (authorities.isEmpty())
                caError = std::string("SSL_CERT_FILE names ") + file + ", which holds no certificate.";
            // Replaces the system's authorities rather than adding to them. An empty list is set
            // too, but caError then keeps Send from using it.
            ssl->setCaCertificates(authorities);
        }
        return caError.empty();
    }

    Answer Send(QByteArray method, QUrl url, const QByteArray& body, const QByteArray& type,
                const std::vector<std::pair<QByteArray, QByteArray>>& headers, qint64 maxBody);
    void Wait(QNetworkReply* reply, qint64 maxBody, Answer& answer) const;
    std::string Describe(const Answer& answer) const;
    // Besides the text, it settles whether another address is worth a try: a 404 leaves fatal
    // false and Discover goes on to the well-known place, while a 401 or a timeout ends the
    // search.
    bool Fail(const Answer& answer) {
        error = Describe(answer);
        // No other address of the same server will do better.
        fatal = !answer.refusal.empty() || answer.status == 0 || answer.status == 401 || answer.timedOut ||
                answer.tooLarge;
        return false;
    }
    std::optional<Multistatus> Multi(const Answer& answer);
    // Callers look at discovered first, then at here, and at homes last: when the address is
    // itself the wanted collection, homes may be empty without an error having been set.
    struct Discovery {
        bool discovered = false;
        std::optional<Multistatus> first;
        std::optional<DavResponse> here;  // the server address's own resource
        std::vector<std::string> homes;
        std::string principal;
    };
    Discovery Discover(DavCollection kind);
    std::optional<Listing> ListCollection(const std::vector<ServerObject>& known, const std::string& knownToken);
    std::optional<std::map<std::string, std::string>> Multiget(const std::vector<std::string>& hrefs);
    std::string CollectionPath() const { return calendar.path(QUrl::FullyEncoded).toStdString(); }
    // Depth 0 asks about the resource itself, depth 1 about its direct members too. The limit for
    // the answer comes to 64 MiB.
    std::optional<Multistatus> Propfind(const QUrl& url, int depth, const QByteArray& props) {
        return Multi(Send("PROPFIND", url, props, kXmlType, {{"Depth", QByteArray::number(depth)}}, kMaxSmallBody * 64));
    }
    // Takes a full URL, an absolute path or a name relative to the collection. The last kind comes
    // out right only if calendar ends in a slash.
    QUrl UrlOf(const std::string& href) const {
        return calendar.resolved(QUrl(QString::fromStdString(href), QUrl::TolerantMode));
    }

    // Must stay declared before origin, which the constructor computes from it: members are
    // initialised in the order of their declaration.
    QUrl server;
    QString origin;  // the password's host: scheme, host and port
    int deadlineMs;
    QByteArray authorization;
    // Even an empty configuration loads the TLS backend, so it is made by PrepareTls alone.
    std::optional<QSslConfiguration> ssl;
    std::string caError;
    QNetworkAccessManager network;
    QUrl calendar;  // the collection asked: the calendar, or an address book while one is read
    // Goes together with calendar: Multiget picks its report by it, so InBook changes and restores
    // the two as a pair.
    DavCollection kind = DavCollection::calendar;
    // The collections that refused sync-collection, listed by PROPFIND from then on: one
    // address book's server module may lack what the calendar's has.
    std::set<std::string> syncCollectionRefused;
    // Not cleared by a success, so it means something only after a method has reported failure.
    std::string error;
    bool fatal = false;  // the last failure was of the server, not of the address asked
    // Redirect hops count one by one; an address refused before sending does not count.
    std::size_t requests = 0;
};

// Runs a local event loop until the reply finishes, the deadline passes or the body outgrows
// maxBody. The last two abort the reply, which makes it emit finished, so all three ways end the
// loop through the same signal.
void CalDavClient::Impl::Wait(QNetworkReply* reply, qint64 maxBody, Answer& answer) const {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    const auto take = [&] {
        // Asks for one byte more than allowed, which proves an overrun without buffering the rest:
        // with a limit of 100 and 90 bytes held, it reads at most 11, and a 101st byte sets
        // tooLarge. The flag is set before the abort, so that signals raised by the abort do not
        // start a second one.
        answer.body += reply->read(maxBody + 1 - answer.body.size());
        if (answer.body.size() > maxBody && !answer.tooLarge) {
            answer.tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        answer.timedOut = true;
        reply->abort();
    });
    // A declared length over the limit ends the transfer before the body is loaded. A missing or
    // wrong length is still caught by take.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBody && !answer.tooLarge) {
            answer.tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Covers the whole answer and is not restarted by arriving data, so a server that trickles
    // bytes is cut off too. Each redirect hop has its own Wait and therefore the full time again.
    deadline.start(deadlineMs);
    // A reply that has finished already will not emit finished again, and the loop would miss its
    // end. User input is held back while waiting, so that a click cannot start another action in
    // the middle of this one.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Picks up what is still buffered when the reply finishes. After an abort there is nothing
    // worth reading.
    if (!answer.tooLarge && !answer.timedOut) take();
}

// Sends a request and follows its redirects by hand until an answer is final. The method and the
// URL are taken by value because a redirect changes them, and each hop starts with a fresh Answer,
// so nothing of an earlier hop is left in the result.
Answer CalDavClient::Impl::Send(QByteArray method, QUrl url, const QByteArray& body, const QByteArray& type,
                                const std::vector<std::pair<QByteArray, QByteArray>>& headers, qint64 maxBody) {
    for (int hop = 0;; ++hop) {
        Answer answer;
        answer.url = url;
        answer.refusal = RefusedAddress(Encoded(url));
        if (!answer.refusal.empty()) return answer;
        if (IsHttps(url) && !PrepareTls()) {
            answer.refusal = caError;
            return answer;
        }
        QNetworkRequest request(url);
        // If Qt followed redirects itself, the new address would miss the checks made in this
        // loop, among them the one on who gets the password.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (IsHttps(url)) request.setSslConfiguration(*ssl);
        request.setRawHeader("User-Agent", "yorvel32");
        // Never to another host, even one the server sends us on to.
        if (!authorization.isEmpty() && Origin(url) == origin) request.setRawHeader("Authorization", authorization);
        if (!type.isEmpty()) request.setRawHeader("Content-Type", type);
        for (const auto& [name, value] : headers) request.setRawHeader(name, value);
        QNetworkReply* reply = network.sendCustomRequest(request, method, body);
        ++requests;
        Wait(reply, maxBody, answer);
        // Without an HTTP answer the attribute is an invalid QVariant, whose toInt gives the 0
        // that stands for "no answer".
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        answer.etag = reply->rawHeader("ETag");
        answer.error = reply->error();
        answer.errorText = reply->errorString();
        const QByteArray location = reply->rawHeader("Location");
        // The Location header and the rest were copied out above, since the reply is gone from
        // here on.
        delete reply;
        const bool redirect = answer.status == 301 || answer.status == 302 || answer.status == 303 ||
                              answer.status == 307 || answer.status == 308;
        // A redirect without a Location cannot be followed; it goes back as it is, and its status
        // is reported like another failure.
        if (!redirect || location.isEmpty() || answer.timedOut || answer.tooLarge) return answer;
        // Hops count from 0, so the redirects of hops 0 to 4 are followed and one at hop 5 is not:
        // six requests at most.
        if (hop == kMaxRedirects) {
            answer.refusal = "The server at " + ServerOf(url) + " sends its requests round in circles.";
            return answer;
        }
        // A relative Location refers to the URL that sent it, which after the first hop is no
        // longer the one the caller gave.
        url = url.resolved(QUrl::fromEncoded(location));
        // 303 means that the result is to be fetched elsewhere with GET. The other codes keep the
        // method here, so a redirected PROPFIND or REPORT stays what it was.
        if (answer.status == 303) method = "GET";
    }
}

// The order of the tests matters: a refused address and a request that timed out before the
// headers have status 0 as well, and would otherwise be reported as a server that cannot be
// reached.
std::string CalDavClient::Impl::Describe(const Answer& a) const {
    if (!a.refusal.empty()) return a.refusal;
    const std::string where = ServerOf(a.url);
    if (a.timedOut) return "The server at " + where + " did not answer in time.";
    if (a.tooLarge) return "The server at " + where + " sent an answer too large to read.";
    if (a.status == 0) {
        if (a.error == QNetworkReply::SslHandshakeFailedError)
            return "The server at " + where + " could not show that it is the server it claims to be (" +
                   a.errorText.toStdString() + ").";
        return "The server at " + where + " cannot be reached (" + a.errorText.toStdString() + ").";
    }
    switch (a.status) {
    case 401:
        // Send gave this other server no password, so the message must not blame the user's.
        if (Origin(a.url) != origin)
            return "The server sent the request on to " + where +
                   ", which asks for a password; the password is given to " + ServerOf(server) + " alone.";
        return "The server at " + where + " refused the user name or password.";
    case 403:
        return "The server at " + where + " does not allow this (403 Forbidden at " + a.url.path().toStdString() + ").";
    case 404:
        return "There is nothing at " + a.url.toString().toStdString() + " (404 Not Found).";
    case 507:
        return "The calendar at " + where + " is full: the server's storage quota is used up.";
    default:
        return "The server at " + where + " answered " + std::to_string(a.status) + " " + a.reason.toStdString() +
               " to " + a.url.path().toStdString() + ".";
    }
}

// Turns a complete 207 answer into its parsed form; other answers go through Fail. Null therefore
// means that error has been set. The URL passed along is the one that answered, after redirects.
std::optional<Multistatus> CalDavClient::Impl::Multi(const Answer& answer) {
    if (answer.status != 207 || answer.tooLarge || answer.timedOut) {
        Fail(answer);
        return std::nullopt;
    }
    std::string why;
    std::optional<Multistatus> read =
        ReadMultistatus(std::string_view(answer.body.constData(), static_cast<std::size_t>(answer.body.size())),
                        Encoded(answer.url), &why);
    // The server did answer, so a body that cannot be parsed does not stop Discover from trying
    // its other places. This also wipes the mark left by an earlier failure.
    fatal = false;
    if (!read) error = "The server at " + ServerOf(answer.url) + " sent an answer that cannot be read: " + why;
    return read;
}

CalDavClient::CalDavClient(const std::string& serverUrl, std::string user, std::string password, int requestMs)
    : m(std::make_unique<Impl>(serverUrl, user, password, requestMs)) {
    // Until another is chosen, the server address itself is the collection asked.
    m->calendar = m->server;
}

// Defined here, where Impl is a complete type and can be destroyed.
CalDavClient::~CalDavClient() = default;

std::string CalDavClient::RefusedAddress(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return "'" + text + "' is no server address; give one such as https://example.org/dav/.";
    if (!url.userInfo().isEmpty()) return "Give the user name with --user, not in the address.";
    if (scheme == QLatin1String("http") && !IsLoopbackHost(url.host()))
        return "The server at " + ServerOf(url) +
               " is not reached over https://; only a server on this machine may go without it.";
    return {};
}

const std::string& CalDavClient::Error() const { return m->error; }
std::size_t CalDavClient::RequestCount() const { return m->requests; }

// Sends nothing and checks nothing: an unusable address shows at the first request, when Send
// refuses it.
void CalDavClient::UseCalendar(const std::string& calendarUrl) {
    m->calendar = WithSlash(QUrl(QString::fromStdString(calendarUrl)));
}

std::string CalDavClient::Collection() const { return m->CollectionPath(); }

// An address that is itself a book gives a list of that one; otherwise the homes are listed and
// their books gathered. A home that fails makes the whole call fail, so the caller does not
// mistake part of the books for all of them.
std::optional<std::vector<AddressBookFound>> CalDavClient::FindAddressBooks() {
    const std::string refused = RefusedAddress(Encoded(m->server));
    if (!refused.empty()) {
        m->error = refused;
        return std::nullopt;
    }
    const Impl::Discovery found = m->Discover(DavCollection::addressBook);
    if (!found.discovered) return std::nullopt;
    if (found.here && found.here->isAddressBook) {
        const QUrl url = WithSlash(m->server);
        return std::vector<AddressBookFound>{{Encoded(url), found.here->displayName.value_or(LastPathPart(url))}};
    }
    if (found.homes.empty()) return std::nullopt;
    std::vector<AddressBookFound> books;
    std::set<std::string> seen;
    for (std::size_t h = 0; h < std::min(found.homes.size(), kMaxBookHomes); ++h) {
        const std::string& homePath = found.homes[h];
        const QUrl home = WithSlash(m->server.resolved(QUrl(QString::fromStdString(homePath))));
        const std::optional<Multistatus> listed = m->Propfind(home, 1, kDiscoveryProps);
        if (!listed) return std::nullopt;
        for (const DavResponse& r : listed->responses) {
            // A depth 1 answer describes the home itself too, and may hold collections of other
            // kinds.
            if (!r.isAddressBook) continue;
            const QUrl url = WithSlash(home.resolved(QUrl(QString::fromStdString(r.href))));
            std::string text = Encoded(url);
            // Homes may overlap. Repeats are dropped before the limit is tested, so they do not
            // use up places.
            if (!seen.insert(text).second) continue;
            // Tested before adding: 64 different books are accepted, and a 65th refuses the whole
            // account instead of being left out silently.
            if (books.size() == kMaxAddressBooks || text.size() > kMaxBookUrl) {
                m->error = "The account at " + ServerOf(m->server) + " has more than " +
                           std::to_string(kMaxAddressBooks) +
                           " address books, or one of too long an address; give the one to follow as the server "
                           "address.";
                return std::nullopt;
            }
            books.push_back({std::move(text), r.displayName.value_or(LastPathPart(url))});
        }
    }
    if (books.empty()) m->error = "There is no address book at " + m->server.toString().toStdString() + ".";
    if (books.empty()) return std::nullopt;
    return books;
}

// The address book is asked as the calendar is, the calendar kept for the pass that follows.
template <class Ask>
auto CalDavClient::InBook(const std::string& bookUrl, Ask&& ask) {
    // ask reads the collection and its kind from Impl, so it has to run between the swap and the
    // restoring, and its result is held until both are back. Without the restoring, the next List
    // or Put would go to the address book.
    const QUrl calendar = m->calendar;
    m->calendar = WithSlash(QUrl(QString::fromStdString(bookUrl)));
    m->kind = DavCollection::addressBook;
    auto answer = ask();
    m->calendar = calendar;
    m->kind = DavCollection::calendar;
    return answer;
}

// The objects and token handed in must be from an earlier listing of this same book. An empty
// Listing asks for everything.
std::optional<Listing> CalDavClient::ListBook(const std::string& bookUrl, const Listing& known) {
    return InBook(bookUrl, [&] { return m->ListCollection(known.objects, known.syncToken); });
}

std::optional<std::map<std::string, std::string>> CalDavClient::ReadCards(const std::string& bookUrl,
                                                                           const std::vector<std::string>& hrefs) {
    return InBook(bookUrl, [&] { return m->Multiget(hrefs); });
}

// The server address's own answer and the homes of the kind found from it: its own home set,
// else the well-known place's, else the current user principal's. Homes empty and error set
// when none was found; discovered false when a request failed for good.
CalDavClient::Impl::Discovery CalDavClient::Impl::Discover(DavCollection kind) {
    Discovery d;
    // These requests have depth 0, so the first response is taken to be the resource asked about.
    const auto own = [](const std::optional<Multistatus>& answer) -> const DavResponse* {
        return answer && !answer->responses.empty() ? &answer->responses.front() : nullptr;
    };
    const auto homesOf = [kind](const DavResponse& r) {
        return kind == DavCollection::calendar ? r.calendarHomeSet : r.addressBookHomeSet;
    };
    d.first = Propfind(server, 0, kDiscoveryProps);
    // An address that is no WebDAV resource: the server's well-known place may still be.
    if (!d.first && fatal) return d;
    if (const DavResponse* here = own(d.first)) {
        d.here = *here;
        d.homes = homesOf(*here);
        d.principal = here->currentUserPrincipal.value_or("");
        // The address is the wanted collection itself, so no home is looked for and no error is
        // set.
        if (kind == DavCollection::calendar ? here->isCalendar : here->isAddressBook) {
            d.discovered = true;
            return d;
        }
    }
    if (d.homes.empty() && d.principal.empty()) {
        const char* wellKnown = kind == DavCollection::calendar ? "/.well-known/caldav" : "/.well-known/carddav";
        const std::optional<Multistatus> known =
            Propfind(server.resolved(QUrl(QString::fromLatin1(wellKnown))), 0, kDiscoveryProps);
        if (const DavResponse* r = own(known)) {
            d.homes = homesOf(*r);
            d.principal = r->currentUserPrincipal.value_or("");
        } else if (fatal) {
            return d;
        }
    }
    // The principal is the detour: its own properties name the homes, which costs one request
    // more.
    if (d.homes.empty() && !d.principal.empty()) {
        const std::optional<Multistatus> found =
            Propfind(server.resolved(QUrl(QString::fromStdString(d.principal))), 0, kDiscoveryProps);
        if (const DavResponse* r = own(found))
            d.homes = homesOf(*r);
        else if (fatal)
            return d;
    }
    // Also reached after failures that were not fatal, such as a 404. The text set below then
    // replaces theirs, which would name just one of the places tried.
    d.discovered = true;
    if (d.homes.empty())
        error = server.toString().toStdString() +
                (kind == DavCollection::calendar ? " is not a calendar server (it answers no CalDAV discovery)."
                                                 : " has no address books (it answers no CardDAV discovery).");
    return d;
}

// Takes the address itself if it is a calendar, else a calendar of that display name in the first
// home, else makes one. On success the collection is set, so List and Put can follow without
// UseCalendar. The last field of the result tells whether the calendar is new.
std::optional<CalendarFound> CalDavClient::FindOrMakeCalendar(const std::string& name, const std::string& slug) {
    const std::string refused = RefusedAddress(Encoded(m->server));
    if (!refused.empty()) {
        m->error = refused;
        return std::nullopt;
    }
    // In CalDAV a calendar that states no component set takes all kinds, so an empty list counts
    // as a yes.
    const auto takesEvents = [](const DavResponse& r) {
        return r.components.empty() ||
               std::find(r.components.begin(), r.components.end(), "VEVENT") != r.components.end();
    };
    const Impl::Discovery found = m->Discover(DavCollection::calendar);
    if (!found.discovered) return std::nullopt;
    if (found.here && found.here->isCalendar) {
        if (!takesEvents(*found.here)) {
            m->error = "The calendar at " + m->server.toString().toStdString() + " does not take events.";
            return std::nullopt;
        }
        const QUrl url = WithSlash(m->server);
        m->calendar = url;
        return CalendarFound{Encoded(url), found.here->displayName.value_or(LastPathPart(url)), false};
    }
    const std::vector<std::string>& homes = found.homes;
    if (homes.empty()) return std::nullopt;
    const QUrl home = WithSlash(m->server.resolved(QUrl(QString::fromStdString(homes.front()))));
    const std::optional<Multistatus> calendars = m->Propfind(home, 1, kDiscoveryProps);
    if (!calendars) return std::nullopt;
    for (const DavResponse& r : calendars->responses) {
        // The name must match exactly, capitals included. A calendar without a display name
        // matches no name and is passed over.
        if (r.isCalendar && takesEvents(r) && r.displayName == name) {
            m->calendar = WithSlash(home.resolved(QUrl(QString::fromStdString(r.href))));
            return CalendarFound{Encoded(m->calendar), name, false};
        }
    }
    // The display name is what a later call recognises the calendar by, and the VEVENT component
    // makes it pass takesEvents then.
    const QByteArray make =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop>"
        "<d:displayname>" + Escaped(name) + "</d:displayname>"
        "<c:supported-calendar-component-set><c:comp name=\"VEVENT\"/></c:supported-calendar-component-set>"
        "</d:prop></d:set></c:mkcalendar>";
    // With the slug "events" this tries events, events-2 and so on up to events-5. Just the two
    // statuses for a taken name lead to the next try; another failure would meet the next name as
    // well.
    for (int n = 1; n <= 5; ++n) {
        const QString path = QString::fromStdString(slug) + (n == 1 ? QString() : QLatin1Char('-') + QString::number(n));
        // The encoding covers slashes too, so the slug stays a single path part: "a b" becomes
        // "a%20b/".
        const QUrl url = home.resolved(QUrl(QUrl::toPercentEncoding(path) + '/'));
        const Answer made = m->Send("MKCALENDAR", url, make, kXmlType, {}, kMaxSmallBody);
        if (made.status == 201) {
            m->calendar = url;
            return CalendarFound{Encoded(url), name, true};
        }
        // Something of that name is there already.
        if (made.status != 405 && made.status != 409) {
            m->Fail(made);
            return std::nullopt;
        }
    }
    m->error = "No calendar could be made in " + home.toString().toStdString() + ": its names are taken.";
    return std::nullopt;
}

// Lists the collection, then stores an event and deletes it again, because an account that may
// read a calendar is not always allowed to write to it. The random number in the UID and file name
// keeps the event from meeting one already there.
bool CalDavClient::CheckReadAndWrite() {
    if (!List(SyncState{})) return false;
    const std::string uid = "yorvel-check-" + std::to_string(QRandomGenerator::system()->generate64());
    const std::string href = Collection() + uid + ".ics";
    const std::string body =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Yorvel//yorvel32//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
        "\r\nDTSTAMP:20000101T000000Z\r\nDTSTART;VALUE=DATE:20000101\r\nSUMMARY:yorvel32 check\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const ActionResult put = Put(href, body);
    if (put.outcome != Outcome::done) return false;
    // The etag may be empty if the server sent none with the PUT; Delete then goes without a
    // condition.
    return Delete(href, put.etag).outcome == Outcome::done;
}

// Gives the full listing as it now stands, not just the changes. An empty state, without a token,
// asks for all members.
std::optional<Listing> CalDavClient::List(const SyncState& known) {
    return m->ListCollection(KnownObjects(known), known.syncToken);
}

// Asks by sync-collection, which with a token brings just the changes since then, and falls back
// to a PROPFIND of all etags where that is not offered. Both ways return the complete listing. The
// objects in known must be those that belong to knownToken, since the changes are applied to them.
std::optional<Listing> CalDavClient::Impl::ListCollection(const std::vector<ServerObject>& known,
                                                          const std::string& knownToken) {
    const std::string collection = CollectionPath();
    if (!syncCollectionRefused.count(collection)) {
        std::string token = knownToken;
        std::vector<ServerObject> objects = known;
        bool tokenRefused = false;
        bool truncated = false;
        for (int round = 0; round < kMaxTruncatedRounds; ++round) {
            const QByteArray report =
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:sync-collection xmlns:d=\"DAV:\">"
                "<d:sync-token>" + Escaped(token) + "</d:sync-token><d:sync-level>1</d:sync-level>"
                "<d:prop><d:getetag/></d:prop></d:sync-collection>";
            const Answer answer = Send("REPORT", calendar, report, kXmlType, {{"Depth", "0"}}, kMaxSmallBody * 64);
            if (answer.status == 207) {
                const std::optional<Multistatus> changes = Multi(answer);
                if (!changes) return std::nullopt;
                // Without a token the answer is the listing itself, and the objects held so far
                // play no part; with one it holds changes only.
                Listing listing = token.empty() ? Listing{MembersOf(*changes, collection), changes->syncToken.value_or("")}
                                                : ListingAfterChanges(objects, *changes, collection);
                // For example, a first answer of 500 members out of 1200 comes cut short with
                // token A. The next round asks from A and adds 500 more, and the third brings the
                // last 200 uncut and returns.
                if (!Truncated(*changes, collection)) return listing;
                // Cut short: the rest is what changed since the token that came with this part.
                // Each part must bring a member, and all of them no more than one answer may
                // hold, or a server could keep the pass asking, or growing, without end.
                if (listing.syncToken.empty() || listing.syncToken == token || !HasMembers(*changes, collection) ||
                    listing.objects.size() > MultistatusLimits{}.maxResponses) {
                    error = "The server at " + ServerOf(answer.url) + " cut its listing of " + collection +
                            " short and gave no new part of it to go on from.";
                    return std::nullopt;
                }
                objects = std::move(listing.objects);
                token = std::move(listing.syncToken);
                truncated = true;
                continue;
            }
            // A token the server no longer knows: the whole listing again, as a first time.
            if ((answer.status == 403 || answer.status == 409) && answer.body.contains("valid-sync-token") &&
                !token.empty() && !tokenRefused) {
                // Done once in a call. With the token empty, the next round takes its listing from
                // the answer alone.
                tokenRefused = true;
                token.clear();
                objects.clear();
                continue;
            }
            // Failures that a PROPFIND would meet as well are reported. So is a failure after a
            // truncated part, since sync-collection evidently works there; a 405, say, on the
            // first round leads to the fallback instead.
            if (answer.status == 0 || answer.status == 401 || answer.status == 404 || answer.status == 507 ||
                !answer.refusal.empty() || truncated) {
                Fail(answer);
                return std::nullopt;
            }
            syncCollectionRefused.insert(collection);  // not offered: the etags of every member instead
            break;
        }
        // The loop is left by the break, with the collection marked, or by running out of rounds.
        // The mark tells the two apart.
        if (!syncCollectionRefused.count(collection)) {
            error = "The server at " + ServerOf(calendar) + " cut its listing of " + collection + " short too often.";
            return std::nullopt;
        }
    }
    const std::optional<Multistatus> members = Propfind(calendar, 1, kEtagProps);
    if (!members) return std::nullopt;
    // The empty token says that no changes can be asked for from this listing; the next one is
    // again complete.
    return Listing{MembersOf(*members, collection), ""};
}

std::optional<std::map<std::string, std::string>> CalDavClient::Read(const std::vector<std::string>& hrefs) {
    return m->Multiget(hrefs);
}

// Fetches the texts of the given objects in batches; if a batch were 50, then 120 hrefs would take
// three requests, of 50, 50 and 20. No hrefs give an empty map without a request. A failure gives
// null, and what earlier batches brought is dropped.
std::optional<std::map<std::string, std::string>> CalDavClient::Impl::Multiget(const std::vector<std::string>& hrefs) {
    const bool cards = kind == DavCollection::addressBook;
    const QByteArray open = cards ? "<r:addressbook-multiget xmlns:d=\"DAV:\" xmlns:r=\"urn:ietf:params:xml:ns:carddav\">"
                                    "<d:prop><d:getetag/><r:address-data/></d:prop>"
                                  : "<c:calendar-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                                    "<d:prop><d:getetag/><c:calendar-data/></d:prop>";
    const QByteArray close = cards ? "</r:addressbook-multiget>" : "</c:calendar-multiget>";
    std::map<std::string, std::string> bodies;
    for (std::size_t start = 0; start < hrefs.size(); start += kObjectsPerRead) {
        QByteArray report = "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + open;
        for (std::size_t i = start; i < std::min(hrefs.size(), start + kObjectsPerRead); ++i)
            report += "<d:href>" + Escaped(hrefs[i]) + "</d:href>";
        report += close;
        const Answer answer = Send("REPORT", calendar, report, kXmlType, {{"Depth", "1"}}, kMaxSmallBody * 64);
        if (const std::optional<Multistatus> read = Multi(answer)) {
            // merge keeps the entry already there if an href comes twice.
            bodies.merge(BodiesOf(*read));
            continue;
        }
        // One object that the server cannot put into XML (a control character in a card) spoils
        // the whole answer: the batch's objects are then fetched one by one, and only that one is
        // left for its reader to refuse.
        if (answer.status != 207 || answer.tooLarge || answer.timedOut) return std::nullopt;
        for (std::size_t i = start; i < std::min(hrefs.size(), start + kObjectsPerRead); ++i) {
            const Answer one = Send("GET", UrlOf(hrefs[i]), {}, {}, {}, kMaxSmallBody);
            // An object that is gone, with 404 or 410, is simply left out of the map, so callers
            // must expect fewer entries than hrefs.
            if (one.status == 200) {
                bodies[hrefs[i]] = one.body.toStdString();
            } else if (one.status != 404 && one.status != 410) {
                Fail(one);
                return std::nullopt;
            }
        }
    }
    return bodies;
}

// Stores new objects only: If-None-Match with "*" makes the server answer 412 if something is at
// that address already, and that comes back as changedMeanwhile, with the existing object
// untouched. The etag returned is empty if the server sends none.
ActionResult CalDavClient::Put(const std::string& href, const std::string& body) {
    const Answer answer = m->Send("PUT", m->UrlOf(href), QByteArray::fromStdString(body), kCalendarType,
                                  {{"If-None-Match", "*"}}, kMaxSmallBody);
    if (answer.status == 201 || answer.status == 204 || answer.status == 200)
        return {Outcome::done, answer.etag.toStdString()};
    if (answer.status == 412) return {Outcome::changedMeanwhile, {}};
    // Comes before the test for 409, whose clearer text then replaces the general one.
    m->Fail(answer);
    // A conflict is the server's refusal of this object (a UID it holds elsewhere, a body it
    // will not take), not a change made meanwhile: sending it again would not help.
    if (answer.status == 409)
        m->error = "The server at " + ServerOf(answer.url) + " refused the event at " + href +
                   " (409 Conflict): it holds another object of that UID, or will not take this one.";
    return {Outcome::failed, {}};
}

// With an etag, the server deletes the object only if it is still in that version and answers 412
// otherwise; an empty etag deletes whatever is there. A 404 counts as done, because the object is
// gone either way, so repeating a delete whose answer was lost succeeds.
ActionResult CalDavClient::Delete(const std::string& href, const std::string& etag) {
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    if (!etag.empty()) headers.emplace_back("If-Match", QByteArray::fromStdString(etag));
    const Answer answer = m->Send("DELETE", m->UrlOf(href), {}, {}, headers, kMaxSmallBody);
    if (answer.status == 200 || answer.status == 204 || answer.status == 404) return {Outcome::done, {}};
    if (answer.status == 412) return {Outcome::changedMeanwhile, {}};
    m->Fail(answer);
    return {Outcome::failed, {}};
}

}  // namespace calsync
