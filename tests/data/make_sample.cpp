// Writes an event file from a text list of events, through the program's own writer:
//   make_sample SOURCE.txt OUTPUT.evt
// Each line of SOURCE is "type<TAB>YYYYMMDD<TAB>message"; "#" lines and empty lines are skipped.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "model/datecode.h"
#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_sample SOURCE.txt OUTPUT.evt\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "make_sample: cannot read " << argv[1] << "\n";
        return 1;
    }
    // The list sorts by next occurrence from today; a fixed "today" keeps the file the same
    // whenever it is made: the events in calendar order.
    SetTodayForTesting(20000101);
    CEventList list;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line.front() == '#')
            continue;
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) {
            std::cerr << "make_sample: " << argv[1] << ":" << lineNo << ": expected type, date and message\n";
            return 1;
        }
        list.AddEvent(std::stoi(line.substr(0, tab1)), std::stoi(line.substr(tab1 + 1, tab2 - tab1 - 1)),
                      line.substr(tab2 + 1));
    }
    std::vector<std::uint8_t> bytes;
    {
        CArchive ar(bytes);
        SerializeEventFile(ar, list);
        ar.Close();
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::cerr << "make_sample: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
