// The tmux driver of the tool tests, built into this program as well.
#include "tests/tools/tmux_session.cpp"
