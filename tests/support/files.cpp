/*
 * Reads and writes whole files in binary mode, and supplies a FIFO reader that goes away after the
 * first text.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

std::string readfile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writefile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::thread readeronce(const std::string& path)
{
    mkfifo(path.c_str(), 0600);
    // Opened here and not in the thread, so a reader exists before the caller's writer opens the
    // FIFO; O_NONBLOCK lets this open return without waiting for one.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return std::thread([fd] {
        char text[4096];
        // 0 while no writer has come, EAGAIN while it has written nothing.
        for (int i = 0; fd >= 0 && i < 20000; i++) {
            if (read(fd, text, sizeof text) > 0)
                break;
            usleep(1000);
        }
        if (fd >= 0)
            close(fd);
    });
}
