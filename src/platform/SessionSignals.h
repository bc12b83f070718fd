// The end of the user's session (SIGHUP), a polite kill (SIGTERM) and Ctrl+C in the terminal (SIGINT)
// end the program through its ordinary quit.
#pragma once

namespace vellum {

// Called once, with the application object made: SIGTERM, SIGINT and SIGHUP (whatever the program that
// started this one left them ignored or blocked) leave every event loop, modal ones included, so the
// program ends as after its last window closed, asking nothing. A program that has not ended a few seconds later
// (its main thread busy, or a question that comes back) ends there and then, its private temp folder
// removed first.
void EndOnSessionSignals();

}  // namespace vellum
