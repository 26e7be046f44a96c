// The interchange module: --import and --export-ics, with libical linked here and nowhere in
// the executable.
#include <cerrno>
#include <exception>
#include <new>
#include <ostream>
#include <streambuf>

#include <unistd.h>

#include "app/terminal/importing.h"
#include "app/terminal/interchangemodule.h"

namespace {

// A stream buffer writing to a descriptor. A failed write fails the stream and leaves errno
// set, which is how FinishOutput tells a full disk or a closed pipe.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : m_fd(fd) { Reset(); }
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
    ~DescriptorBuffer() override { sync(); }

protected:
    int_type overflow(int_type c) override {
        if (sync() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override {
        const char* next = pbase();
        while (next < pptr()) {
            const ssize_t written = ::write(m_fd, next, static_cast<std::size_t>(pptr() - next));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                Reset();  // what could not be written is dropped, as a failed stream drops it
                return -1;
            }
            next += written;
        }
        Reset();
        return 0;
    }

private:
    void Reset() { setp(m_buffer, m_buffer + sizeof m_buffer); }

    int m_fd;
    char m_buffer[1 << 16];
};

int Run(const InterchangeRequest& request, std::ostream& out, std::ostream& err) {
    const TerminalContext context{request.exeName, request.profilePath};
    ProgramArguments options;
    options.action = request.action == kInterchangeExport ? ProgramArguments::Action::exportICalendar
                                                          : ProgramArguments::Action::importEvents;
    if (request.source) options.importSource = request.source;
    if (request.file) options.file = request.file;
    return RunInterchangeCommand(options, context, out, err);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int YorvelInterchangeMain(const InterchangeRequest* request) {
    DescriptorBuffer outBuffer(request->outFd), errBuffer(request->errFd);
    std::ostream out(&outBuffer), err(&errBuffer);
    int status = kExitFileError;
    // No exception may cross into the executable's own C++ runtime.
    try {
        status = Run(*request, out, err);
    } catch (const std::bad_alloc&) {
        err << request->exeName << ": out of memory\n";
    } catch (const std::exception& e) {
        err << request->exeName << ": " << e.what() << '\n';
    } catch (...) {
        err << request->exeName << ": an unknown error\n";
    }
    err.flush();
    return status;
}
