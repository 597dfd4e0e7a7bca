// Everything one run of the door holds: created at program entry and passed
// to every operation, so a test can make a fresh one. There is no other
// global state.
#pragma once

#include "door/core/board_state.h"
#include "door/core/conferences.h"
#include "door/core/door_config.h"
#include "door/core/door_output.h"
#include "door/core/download_state.h"
#include "door/core/external_state.h"
#include "door/core/session.h"
#include "door/core/terminal_state.h"
#include "door/records/control_record.h"
#include "door/records/host_user_record.h"
#include "platform/dos.h"
#include "platform/run_lock.h"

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
  DownloadState download;      // what one download leaves for the next
  DoorOutput output;           // screen, log and log-off for the lower layers
  dos::NameCache fileNames;    // directory listings, for names in any case
  dos::RunLock nodeLock;       // this run's hold on its node (work directory)
};

}  // namespace kavel
