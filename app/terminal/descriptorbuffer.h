#pragma once

#include <cerrno>
#include <cstddef>
#include <exception>
#include <new>
#include <ostream>
#include <streambuf>

#include <unistd.h>

#include "app/terminal/arguments.h"

// A module writes to the descriptors the executable hands it, as the module has a C++ runtime
// of its own and no stream crosses: through a stream buffer writing to a descriptor. A failed
// write fails the stream and leaves errno set, which is how FinishOutput tells a full disk or
// a closed pipe.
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

// A module's command run with streams on the descriptors; no exception crosses into the
// executable's own C++ runtime. run(out, err) returns the exit status.
template <class Run>
int RunOnDescriptors(const char* exeName, int outFd, int errFd, Run&& run) {
    DescriptorBuffer outBuffer(outFd), errBuffer(errFd);
    std::ostream out(&outBuffer), err(&errBuffer);
    int status = kExitFileError;
    try {
        status = run(out, err);
    } catch (const std::bad_alloc&) {
        err << exeName << ": out of memory\n";
    } catch (const std::exception& e) {
        err << exeName << ": " << e.what() << '\n';
    } catch (...) {
        err << exeName << ": an unknown error\n";
    }
    err.flush();
    return status;
}
