// Everything one run of the door holds: created at program entry and passed
// to every operation, so a test can make a fresh one. There is no other
// global state.
#pragma once

#include "door/data/board_state.h"
#include "door/data/conference_table.h"
#include "door/data/control_file.h"
#include "door/data/host_user.h"
#include "door/download/download_state.h"
#include "door/external/external_state.h"
#include "door/startup/door_config.h"
#include "door/startup/session.h"
#include "door/terminal/terminal_state.h"
#include "door/upload/reply_state.h"

namespace kavel {

struct Context {
  Session session;             // the call state, start-up options, colours
  DoorConfig config;           // KAVEL.CNF
  ConferenceTable conferences; // the conferences the caller may enter
  HostUser hostUser;           // the caller's USER.CTL record
  ControlRecord control;       // the caller's KAVEL.CTL record
  BoardState board;            // password class, schedule, node
  TerminalState terminal;      // screens, input, clock, log
  ExternalState external;      // serial port and program runner
  DownloadState download;      // the call's packet and transfer flags
  ReplyState replies;          // the REP upload being read
};

}  // namespace kavel
