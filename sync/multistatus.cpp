/*
 * Turns the XML body of a WebDAV multistatus answer into a Multistatus record, or into an error
 * message and no result. ReadMultistatus checks the body's size and the request's URL, then a
 * Reader walks the XML once, forwards only, from the root through the responses and propstats to
 * single properties. The reading functions share one stream position, one depth count and one
 * error text, so each has to leave the stream on the end of the element it was given. The first
 * error stops the loops and discards what was gathered until then.
 */
#include "sync/multistatus.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QXmlStreamReader>

namespace calsync {

namespace {

const QString kDav = QStringLiteral("DAV:");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
const QString kCardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");

// Gives 0 for a line it cannot use: "HTTP/1.1 404 Not Found" gives 404, but "404" alone has no
// second part and gives 0. Propstat counts 0 as no success.
int StatusCode(const QString& line) {
    // "HTTP/1.1 404 Not Found"
    const QStringList parts = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    const int code = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
    return ok && code >= 100 && code <= 599 ? code : 0;
}

int DefaultPort(const QUrl& url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// One pass over the body. Each reading function starts on its element's start and leaves the
// reader on its end; the elements nest as the grammar says, so only Skip meets a depth that
// the body chooses, and it counts.
class Reader {
public:
    // fromRawData does not copy, so the bytes behind body must outlive the Reader.
    Reader(std::string_view body, QUrl base, const MultistatusLimits& limits)
        : m_xml(QByteArray::fromRawData(body.data(), static_cast<qsizetype>(body.size()))),
          m_base(std::move(base)),
          m_limits(limits) {}

    std::optional<Multistatus> Read(std::string* error);

private:
    // Compares the namespace's URI and not the prefix, which each server picks for itself:
    // "D:href" and "href" match alike when both are bound to "DAV:".
    bool Is(const QString& ns, const char* name) const {
        return m_xml.namespaceUri() == ns && m_xml.name() == QLatin1String(name);
    }
    // Keeps the first reason only, as later ones may just follow from it. The false it returns
    // lets NextChild fail and end its caller's loop in one statement.
    bool Fail(const std::string& why) {
        if (m_error.empty()) m_error = why;
        return false;
    }
    bool Ok() const { return m_error.empty() && !m_xml.hasError(); }

    bool NextChild();
    void Skip();
    // Each child of the current element named so handed to inside, which reads it to its end;
    // every other child skipped.
    template <class Inside>
    void Children(const QString& ns, const char* name, Inside&& inside) {
        while (NextChild()) {
            if (Is(ns, name)) inside();
            else Skip();
        }
    }
    std::optional<std::string> Text(std::size_t maxBytes, bool* tooLarge = nullptr);
    std::optional<std::string> Text() { return Text(m_limits.maxTextBytes); }
    std::optional<std::string> Path(const std::string& href);
    void Hrefs(std::vector<std::string>& out);
    void Prop(DavResponse& props);
    void Propstat(DavResponse& response);
    void Response(Multistatus& result);

    QXmlStreamReader m_xml;
    QUrl m_base;
    MultistatusLimits m_limits;
    // Elements open at the stream's position, the root being 1. Code that reads an end tag other
    // than through NextChild must lower it itself, as Text does.
    std::size_t m_depth = 0;
    std::string m_error;
};

// The next child element of the current one, entered; false at the current element's end.
bool Reader::NextChild() {
    while (Ok()) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement:
            // With the root at 1, a response is at 2, a propstat at 3, a prop at 4 and its getetag
            // at 5, so a maxDepth below 5 would refuse ordinary answers.
            if (++m_depth > m_limits.maxDepth) return Fail("The answer nests too deep.");
            return true;
        // This is the current element's own end only because the caller has read each child to its
        // end first. A child entered and not read would have its end taken for the parent's.
        case QXmlStreamReader::EndElement: --m_depth; return false;
        // Entities are declared in a document type, so refusing it leaves only XML's predefined
        // ones and character references.
        case QXmlStreamReader::DTD: return Fail("The answer declares a document type.");
        case QXmlStreamReader::EndDocument:
        // The caller sees the same false as at a normal end; Read tells the two apart afterwards
        // by the stream's error.
        case QXmlStreamReader::Invalid: return false;
        default: break;
        }
    }
    return false;
}

// Each level of the recursion goes through NextChild, so maxDepth bounds the call stack too. An
// element without children ends at the first call.
void Reader::Skip() {
    while (NextChild()) Skip();
}

std::optional<std::string> Reader::Text(std::size_t maxBytes, bool* tooLarge) {
    // Text inside child elements is dropped and is no error: "A<b>B</b>C" reads as "AC".
    const QString text = m_xml.readElementText(QXmlStreamReader::SkipChildElements);
    // readElementText has consumed the end tag that NextChild would have counted.
    --m_depth;
    if (!Ok()) return std::nullopt;
    QByteArray bytes = text.toUtf8();
    // The bound is in UTF-8 bytes, so "é" counts as two. Passing it is no failure of the answer:
    // this one value is missing and reading goes on.
    if (static_cast<std::size_t>(bytes.size()) > maxBytes) {
        if (tooLarge) *tooLarge = true;
        return std::nullopt;
    }
    return bytes.toStdString();
}

// The path of a resource on the request's host; none for an href that is no URL. Another
// host fails the whole answer: a server names only its own resources.
std::optional<std::string> Reader::Path(const std::string& href) {
    const QUrl relative(QString::fromStdString(href).trimmed(), QUrl::TolerantMode);
    // An empty reference would resolve to the request's own URL and pass for the collection
    // itself.
    if (!relative.isValid() || relative.isEmpty()) return std::nullopt;
    const QUrl url = m_base.resolved(relative);
    if (url.scheme().compare(m_base.scheme(), Qt::CaseInsensitive) != 0 || url.host() != m_base.host() ||
        DefaultPort(url) != DefaultPort(m_base)) {
        Fail("The answer names a resource on another host.");
        return std::nullopt;
    }
    const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    return path.isEmpty() ? std::string("/") : path.toStdString();
}

void Reader::Hrefs(std::vector<std::string>& out) {
    Children(kDav, "href", [&] {
        if (const std::optional<std::string> text = Text())
            if (std::optional<std::string> path = Path(*text)) out.push_back(std::move(*path));
    });
}

// Fills a scratch record, since the status that decides whether these values count may come after
// them in the propstat.
void Reader::Prop(DavResponse& props) {
    while (NextChild()) {
        if (Is(kDav, "getetag")) {
            // Only blanks at the ends go. Quotes and a "W/" stay, because the sync compares ETags
            // as plain strings.
            if (std::optional<std::string> etag = Text()) props.etag = QString::fromStdString(*etag).trimmed().toStdString();
        } else if (Is(kDav, "displayname")) {
            props.displayName = Text();
        } else if (Is(kCalDav, "calendar-data") || Is(kCardDav, "address-data")) {
            // The flag tells data that passed the bound from data the server did not send;
            // objectData is unset in both cases.
            props.objectData = Text(m_limits.maxObjectDataBytes, &props.objectDataTooLarge);
        } else if (Is(kDav, "resourcetype")) {
            while (NextChild()) {
                // One resource may carry several types, a calendar being a collection as well, so
                // each child can only set flags and not clear them.
                props.isCollection = props.isCollection || Is(kDav, "collection");
                props.isCalendar = props.isCalendar || Is(kCalDav, "calendar");
                props.isAddressBook = props.isAddressBook || Is(kCardDav, "addressbook");
                Skip();
            }
        } else if (Is(kDav, "current-user-principal")) {
            std::vector<std::string> hrefs;
            Hrefs(hrefs);
            if (!hrefs.empty()) props.currentUserPrincipal = hrefs.front();
        } else if (Is(kCalDav, "calendar-home-set")) {
            Hrefs(props.calendarHomeSet);
        } else if (Is(kCardDav, "addressbook-home-set")) {
            Hrefs(props.addressBookHomeSet);
        } else if (Is(kCalDav, "supported-calendar-component-set")) {
            while (NextChild()) {
                if (Is(kCalDav, "comp")) {
                    const QString name = m_xml.attributes().value(QLatin1String("name")).toString().trimmed().toUpper();
                    if (!name.isEmpty()) props.components.push_back(name.toStdString());
                }
                Skip();
            }
        } else if (Is(kDav, "supported-report-set")) {
            // The report's name is itself an element, three levels down: supported-report, report,
            // then sync-collection.
            Children(kDav, "supported-report", [&] {
                Children(kDav, "report", [&] {
                    while (NextChild()) {
                        props.offersSyncCollection = props.offersSyncCollection || Is(kDav, "sync-collection");
                        Skip();
                    }
                });
            });
        } else {
            Skip();
        }
    }
}

void Reader::Propstat(DavResponse& response) {
    DavResponse props;
    int status = 0;
    while (NextChild()) {
        if (Is(kDav, "prop")) Prop(props);
        else if (Is(kDav, "status")) status = StatusCode(QString::fromStdString(Text().value_or("")));
        else Skip();
    }
    // Servers list properties they lack under a 404, often as empty elements. Without this line an
    // empty calendar-data there would count as an object with an empty body. A missing status is 0
    // and is dropped too.
    if (status < 200 || status > 299) return;
    // A response may have several successful propstats, so a value is copied only when present,
    // lest a later one without it wipe an earlier one. Lists are appended and flags joined for the
    // same reason.
    if (props.etag) response.etag = props.etag;
    if (props.objectData) response.objectData = props.objectData;
    response.objectDataTooLarge = response.objectDataTooLarge || props.objectDataTooLarge;
    response.isCollection = response.isCollection || props.isCollection;
    response.isCalendar = response.isCalendar || props.isCalendar;
    response.isAddressBook = response.isAddressBook || props.isAddressBook;
    if (props.displayName) response.displayName = props.displayName;
    if (props.currentUserPrincipal) response.currentUserPrincipal = props.currentUserPrincipal;
    response.calendarHomeSet.insert(response.calendarHomeSet.end(), props.calendarHomeSet.begin(),
                                    props.calendarHomeSet.end());
    response.addressBookHomeSet.insert(response.addressBookHomeSet.end(), props.addressBookHomeSet.begin(),
                                       props.addressBookHomeSet.end());
    response.components.insert(response.components.end(), props.components.begin(), props.components.end());
    response.offersSyncCollection = response.offersSyncCollection || props.offersSyncCollection;
}

// One response; with several hrefs (a status for each of them), one for each.
void Reader::Response(Multistatus& result) {
    DavResponse response;
    std::vector<std::string> hrefs;
    while (NextChild()) {
        if (Is(kDav, "href")) {
            if (const std::optional<std::string> text = Text())
                if (std::optional<std::string> path = Path(*text)) hrefs.push_back(std::move(*path));
        } else if (Is(kDav, "status")) {
            response.status = StatusCode(QString::fromStdString(Text().value_or("")));
        } else if (Is(kDav, "propstat")) {
            Propstat(response);
        } else {
            Skip();
        }
    }
    // Only a bare status may stand for several hrefs; copied to each, properties (a calendar
    // object among them) would let a small answer take memory without end.
    if (hrefs.size() > 1 && (response.objectData || response.etag || response.objectDataTooLarge)) {
        Fail("A response gives properties for several hrefs.");
        return;
    }
    for (std::string& href : hrefs) {
        // Counts hrefs, not response elements: with a limit of 3, a single response naming four
        // hrefs fails at the fourth.
        if (result.responses.size() == m_limits.maxResponses) {
            Fail("The answer holds too many responses.");
            return;
        }
        result.responses.push_back(response);
        result.responses.back().href = std::move(href);
    }
}

std::optional<Multistatus> Reader::Read(std::string* error) {
    Multistatus result;
    bool root = false;
    while (Ok() && !root) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement: root = true; break;
        case QXmlStreamReader::DTD: Fail("The answer declares a document type."); break;
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid: Fail("The answer is empty."); break;
        default: break;
        }
    }
    if (root && !Is(kDav, "multistatus")) Fail("The answer is no WebDAV multistatus.");
    if (root && Ok()) {
        // The loop above entered the root without NextChild, so it is counted here; the root's end
        // brings the count back to 0.
        m_depth = 1;
        while (NextChild()) {
            if (Is(kDav, "response")) Response(result);
            else if (Is(kDav, "sync-token")) result.syncToken = Text();
            else Skip();
        }
        // Nothing but comments and blanks may follow the root.
        while (Ok() && !m_xml.atEnd()) {
            if (m_xml.readNext() == QXmlStreamReader::StartElement) Fail("The answer goes on after its end.");
        }
    }
    if (m_xml.hasError() && m_error.empty())
        m_error = "The answer is not well-formed XML: " + m_xml.errorString().toStdString() + ".";
    // A body cut off in the middle ends here as an XML error, and the responses read so far are
    // not handed out. Decide takes a known object missing from the listing for gone, so a partial
    // list would remove events from the file.
    if (!m_error.empty()) {
        if (error) *error = m_error;
        return std::nullopt;
    }
    return result;
}

}  // namespace

// The size is checked before any parsing. The base needs a host because Path resolves hrefs
// against it and compares hosts. error may be null, and is written only on failure.
std::optional<Multistatus> ReadMultistatus(std::string_view body, const std::string& requestUrl, std::string* error,
                                           const MultistatusLimits& limits) {
    if (body.size() > limits.maxBodyBytes) {
        if (error) *error = "The answer is too large.";
        return std::nullopt;
    }
    const QUrl base(QString::fromStdString(requestUrl), QUrl::StrictMode);
    if (!base.isValid() || base.host().isEmpty()) {
        if (error) *error = "The request's address is no URL.";
        return std::nullopt;
    }
    return Reader(body, base, limits).Read(error);
}

}  // namespace calsync
