// sim_http.h - the sim's web host: plain HTTP/1.1 on a loopback port, serving the sound pack
// ("/soundpack/file_manifest_audio.txt.gz" and "/soundpack/<file>") and a tiny index page.
//
// One thread accepts and answers one request per connection ("Connection: close"), with bounded
// reads (header cap 16 KB, 5 s) and writes (10 s). Every request is printed as one line
// "http GET <path> <status>" on stdout.
#pragma once

#include "sim_sound.h"

#include <thread>

namespace sim {

struct web_host {
    int listen_fd = -1;          // owned
    const sound_pack *pack = nullptr;  // not owned; outlives the host
    std::thread worker;
};

// Starts the worker on an already listening socket. 1 started, 0 failed.
int web_host_start(web_host &host, int listen_fd, const sound_pack *pack);

// Waits for the worker to end (it ends soon after stop_requested()) and closes the listener.
void web_host_join(web_host &host);

}  // namespace sim
