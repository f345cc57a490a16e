/* Compiled by the runner: only its object file is looked for. */
int c_helper_answer(void) { return 42; }
