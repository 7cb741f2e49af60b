// sim_net.h - loopback-only listening sockets for morvane-sim.
//
// The sim must never be reachable from another machine: every listener is bound to a loopback
// address (127.0.0.0/8 or ::1), names are not looked up (only "localhost" is understood), and the
// bound address is checked again after bind. Every descriptor is close-on-exec.
#pragma once

#include <string>

namespace sim {

// Parses a listen address. Accepts "localhost", a dotted IPv4 address in 127.0.0.0/8 and "::1"
// (also "[::1]"). Returns 1 and fills the normalised numeric text, or 0 with why in err.
int parse_loopback_address(const std::string &text, std::string &numeric, std::string &err);

// Opens a listening TCP socket on the loopback address and port (0 = ephemeral). Returns the
// descriptor (non-blocking, close-on-exec) and the bound port, or -1 with why in err.
int listen_loopback(const std::string &address, int port, int &bound_port, std::string &err);

// Waits up to timeout_ms for a connection on the listener. Returns the new descriptor
// (non-blocking, close-on-exec, TCP_NODELAY), -1 on timeout or error. The peer must be loopback;
// anything else is closed at once.
int accept_bounded(int listen_fd, int timeout_ms);

// Waits up to timeout_ms until fd is readable (events POLLIN) or writable (POLLOUT).
// 1 ready, 0 timeout, -1 error or hang-up without data.
int wait_fd(int fd, short events, int timeout_ms);

// Arranges for the next close of fd to send a reset instead of an orderly end.
void set_reset_on_close(int fd);

}  // namespace sim
