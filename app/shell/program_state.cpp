/*
 * A function-local static holds the one state, and ReleaseState assigns a fresh default state over
 * it.
 */
#include "app/shell/program_state.h"

ProgramState& State() {
  static ProgramState state;
  return state;
}

void ReleaseState() { State() = ProgramState(); }
