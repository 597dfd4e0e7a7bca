// The session board belongs to the session tests; this program builds it in
// as well rather than keeping a copy.
#include "tests/session/session_board.cpp"
