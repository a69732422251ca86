// A listening TCP socket on a free port of loopback, for tests that play a
// host's side of a connection.
#pragma once

namespace tresk::testing {

// Listens on 127.0.0.1 with a queue of `backlog` connections; stores the
// port in `port` and returns the descriptor. Throws when it cannot.
int ListenOnLoopback(int backlog, int& port);

// Connects a new descriptor to 127.0.0.1:`port` and returns it. Throws
// when the connection fails, unless `nonBlocking`: then it does not wait
// for the answer, which the descriptor's SO_ERROR tells once it is
// writable.
int ConnectOnLoopback(int port, bool nonBlocking);

}  // namespace tresk::testing
