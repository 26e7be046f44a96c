/*
 * Builds repeatable vCard text together with the events expected from reading it, so a test can
 * compare a reader's result with known values. One loop writes contact i in one of five forms
 * chosen by i % 5, and the same branch either adds the expected event or counts the contact as
 * dateless. Text and events therefore keep the same order, and the number of events plus
 * withoutDate equals the number of contacts.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/datecode.h"
#include "model/eventlist.h"

// An address book as phones and mail programs write one, made up for the tests: vCard 2.1
// with quoted-printable names, 3.0 with escapes and CRLF, 4.0 folded with LF and dates
// without a year, anniversaries, and every fifth contact without a date.
struct GeneratedAddressBook {
    std::string text;
    std::vector<CEventList::NewEvent> events;  // what it holds, in its order
    std::size_t withoutDate = 0;
};

inline GeneratedAddressBook MakeAddressBook(int contacts) {
    GeneratedAddressBook book;
    const auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    for (int i = 0; i < contacts; ++i) {
        // Days stop at 28 so that every month has them. Contact 61 gets year 1941, month 2 and day
        // 6.
        const int year = 1940 + i % 60, month = 1 + i % 12, day = 1 + i % 28;
        const std::string n = std::to_string(i);
        const std::string ymd = std::to_string(year) + two(month) + two(day);
        const std::string dashed = std::to_string(year) + "-" + two(month) + "-" + two(day);
        const DateCode code = MakeDateCode(year, month, day);
        switch (i % 5) {
        case 0:
            book.text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Ann;;;\r\nFN:Smith\\, Ann " + n +
                         "\r\nBDAY;VALUE=date:" + dashed + "\r\nEND:VCARD\r\n";
            book.events.push_back({Birthday, code, "Smith, Ann " + n});
            break;
        case 1:
            book.text += "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:M=C3=BCller;J=C3=BCrgen " +
                         n + ";;;\r\nFN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:J=C3=BCrgen " + n +
                         " M=C3=BCller\r\nBDAY:" + ymd + "\r\nEND:VCARD\r\n";
            book.events.push_back({Birthday, code, "J\xC3\xBCrgen " + n + " M\xC3\xBCller"});
            break;
        case 2:
            // Unfolding drops the line break and the one space after it, so "na" and "me" join to
            // "name". Contact 2 has the date --0303; with no year to keep, the expected event uses
            // 2000 and a type that hides years.
            book.text += "BEGIN:VCARD\nVERSION:4.0\nFN:Folded na\n me " + n + "\nBDAY:--" + two(month) + two(day) +
                         "\nEND:VCARD\n";
            book.events.push_back({AnnualHideYears, MakeDateCode(2000, month, day), "Folded name " + n + " (birthday)"});
            break;
        case 3:
            book.text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Pair " + n + "\r\nX-ANNIVERSARY:" + dashed + "\r\nEND:VCARD\r\n";
            book.events.push_back({Anniversary, code, "Pair " + n});
            break;
        default:
            book.text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:No date " + n + "\r\nTEL:+44 1 " + n + "\r\nEND:VCARD\r\n";
            ++book.withoutDate;
            break;
        }
    }
    return book;
}
