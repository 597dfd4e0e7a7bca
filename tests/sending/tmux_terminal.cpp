// The tools' terminal session under tmux, for reading a packet with an
// offline reader on a real terminal.
#include "tests/tools/tmux_session.cpp"
