// The session board and the tmux driver belong to other test programs;
// this one builds them in as well rather than keeping copies.
#include "tests/session/session_board.cpp"
#include "tests/tools/tmux_session.cpp"
