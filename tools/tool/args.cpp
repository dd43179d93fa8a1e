// SPDX-License-Identifier: GPL-2.0-or-later
// Reads the tool's command line against its option and command tables.
#include "tools/tool/args.h"
#include "tools/tool/commands.h"
#include "tools/tool/solver.h"
#include "tools/tool/tool.h"

#include "shell/user_files.h"

#include <cstdlib>
#include <string>

// Turns the command line into an Args record by way of two tables. parse_args looks each word up
// in OPTIONS, whose row gives a bit for Args::given and a function that stores the value; other
// words become the command and its positional arguments. The parsing functions share one
// convention: -1 means go on, anything from 0 up is an exit status to hand back, and usage_error
// supplies it after printing. Since an option may come before the command word,
// refuse_other_options judges only afterwards, from the collected bits and the row found by
// find_command, whether the command takes it.
int usage_error(const char* format, const char* value) {
  fprintf(stderr, "burrowkin-tool: ");
  fprintf(stderr, format, value);
  fprintf(stderr, "\n(burrowkin-tool --help lists the commands)\n");
  return EXIT_USAGE;
}

// Digits only, ten at most: every range asked for fits.
bool parse_int(const std::string& text, long low, long high, long* out) {
  if (text.empty() || text.size() > 10) return false;
  // strtol alone would accept leading blanks, a sign or trailing text, so " 5", "+5" and "5x" have
  // to be refused here.
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // Base 10 is fixed, so "010" is ten and not an octal eight.
  long v = strtol(text.c_str(), nullptr, 10);
  // Both bounds are inclusive, and *out is left untouched on every refusal.
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

namespace {


// Stores an option in the arguments; value is null for an option without one.
// Gives -1 to go on, or the exit status.
using OptionParse = int (*)(const char* value, Args* a);

// One row of the option table; parse_args records the bit first and then calls parse, which may
// still refuse the value.
struct Option {
  const char* name;
  const char* alias;      // a second spelling, or null
  // Must differ from row to row: given keeps nothing but these bits, and refuse_other_options
  // finds the option's name again from its bit.
  uint32_t bit;
  bool takes_value;
  // Used as a printf format with the option's name as its one argument. When null, parse is called
  // with an empty string and words the refusal itself.
  const char* missing;    // the message when the value is missing
  OptionParse parse;
  const char* help;       // the --help line of an option every command takes; null for the others
};

// The flag setters ignore their value and let parsing go on, so a mistake later on the line is
// still refused after --help.
int set_help(const char*, Args* a) { a->help = true; return -1; }
int set_version(const char*, Args* a) { a->version = true; return -1; }
int set_force(const char*, Args* a) { a->force = true; return -1; }
int set_write(const char*, Args* a) { a->write = true; return -1; }
int set_quiet(const char*, Args* a) { a->quiet = true; return -1; }
int set_movie(const char*, Args* a) { a->with_movie = true; return -1; }
int set_designer(const char*, Args* a) { a->designer = true; return -1; }

int set_store(const char* v, Args* a) {
  // Catches a value that is present but blank, as in --store ""; a value that is absent altogether
  // is reported by parse_args.
  if (!*v) return usage_error("%s needs a file name", "--store");
  a->store = v;
  a->store_given = true;
  return -1;
}

int set_save(const char* v, Args* a) {
  if (!*v) return usage_error("%s needs a file name", "--save");
  a->save = v;
  return -1;
}

// The name is stored before it is checked, which does no harm because a refusal ends the parsing
// with an exit status.
int set_name(const char* v, Args* a) {
  a->name = v;
  if (a->name.empty() || a->name.size() > size_t(PLAYER_NAME_LEN))
    return usage_error("a player name has 1 to 16 characters, not \"%s\"", v);
  a->name_given = true;
  return -1;
}

int set_seconds(const char* v, Args* a) {
  char* end = nullptr;
  double d = strtod(v, &end);
  // Fractions and exponents pass, so "1.5" and "1e3" are fine, while *end refuses trailing text
  // such as "30s". The test is !(d > 0) and not d <= 0 because comparisons with NaN are false, so
  // "nan" is refused too; "inf" fails the upper limit, and 86400 itself passes.
  if (!*v || *end || !(d > 0) || d > 86400) return usage_error("bad --seconds value \"%s\"", v);
  a->seconds = d;
  return -1;
}

// A whole number in the range the help names; "TAKES LOW to HIGH" when not.
template <typename T>
int set_number(const char* v, long low, long high, const char* takes, T* out) {
  long n = 0;
  // The finished message goes in as the value and not as the format, so a percent sign typed by
  // the user prints as it stands. For --beam 0 it reads: --beam takes a width 1 to 16000, not "0".
  if (!parse_int(v, low, high, &n))
    return usage_error("%s", (std::string(takes) + " " + std::to_string(low) + " to " + std::to_string(high) +
                              ", not \"" + v + "\"").c_str());
  *out = T(n);
  return -1;
}

// Phases count from 0, so unlike the other numeric options this one accepts "0".
int set_phase(const char* v, Args* a) { return set_number(v, 0, 23, "--phase takes a phase", &a->phase); }

int set_beam(const char* v, Args* a) {
  // The solve text in COMMANDS spells this limit out as a literal; the assertion stops the build
  // when the constant changes, so that the text is changed with it.
  static_assert(SEARCH_WIDEST_BEAM == 16000, "the help names the widest beam");
  return set_number(v, 1, SEARCH_WIDEST_BEAM, "--beam takes a width", &a->beam);
}

// The upper limit is repeated by hand in the solve help, with no assertion to tie the two
// together, so change both. It also has to stay within the type of Args::states, as set_number
// casts after the range check.
int set_states(const char* v, Args* a) { return set_number(v, 1, 2000000000, "--states takes a count", &a->states); }

// The solve help repeats this range as well.
int set_threads(const char* v, Args* a) { return set_number(v, 1, 64, "--threads takes a count", &a->threads); }

// What a missing value's message says for the options whose parse would
// otherwise only see an empty value.
constexpr const char* NEEDS_FILE = "%s needs a file name";

// Row order shows in two places: print_usage lists the help lines in it, and refuse_other_options
// names the first row that does not fit the command. A row with null help is described only in the
// usage text of the commands that take it.
const Option OPTIONS[] = {
    {"--store", nullptr, OPT_STORE, true, NEEDS_FILE, set_store,
     "  --store FILE               the level store (default ~/.burrowkin/burk/levels.bkl,\n"
     "                             the store the burrowkin command plays)\n"},
    {"--help", "-h", OPT_HELP, false, nullptr, set_help, "  --help                     this text\n"},
    {"--version", nullptr, OPT_VERSION, false, nullptr, set_version,
     "  --version                  the version of this build\n"},
    {"--force", nullptr, OPT_FORCE, false, nullptr, set_force, nullptr},
    {"--write", nullptr, OPT_WRITE, false, nullptr, set_write, nullptr},
    {"--name", nullptr, OPT_NAME, true, "%s needs a player name", set_name, nullptr},
    {"--seconds", nullptr, OPT_SECONDS, true, "%s needs a number", set_seconds, nullptr},
    {"--phase", nullptr, OPT_PHASE, true, nullptr, set_phase, nullptr},
    {"--save", nullptr, OPT_SAVE, true, NEEDS_FILE, set_save, nullptr},
    {"--beam", nullptr, OPT_BEAM, true, nullptr, set_beam, nullptr},
    {"--states", nullptr, OPT_STATES, true, nullptr, set_states, nullptr},
    {"--threads", nullptr, OPT_THREADS, true, nullptr, set_threads, nullptr},
    {"--quiet", nullptr, OPT_QUIET, false, nullptr, set_quiet, nullptr},
    {"--movie", nullptr, OPT_MOVIE, false, nullptr, set_movie, nullptr},
    {"--designer", nullptr, OPT_DESIGNER, false, nullptr, set_designer, nullptr},
};
constexpr size_t OPTION_COUNT = sizeof OPTIONS / sizeof OPTIONS[0];
// This counts rows only; it does not check that their bits differ.
static_assert(OPTION_COUNT <= 32, "one bit of a uint32_t for each option");

const Option* find_option(const std::string& s) {
  // Only whole words match, so "--store=FILE" finds no row and ends as an unknown option. The
  // alias is tested for null first because a std::string must not be compared with a null pointer.
  for (const Option& o : OPTIONS)
    if (s == o.name || (o.alias && s == o.alias)) return &o;
  return nullptr;
}

}  // namespace

// Options may stand anywhere after the command. Returns -1 to go on.
int parse_args(int argc, char** argv, Args* a) {
  for (int i = 1; i < argc; i++) {
    std::string s = argv[i];
    if (const Option* o = find_option(s)) {
      // Recorded as a bit, so a repeated option counts once here, while its parse runs again and
      // the last value wins.
      a->given |= o->bit;
      const char* value = nullptr;
      if (o->takes_value) {
        // Without a value the parse sees "", which each refuses in its words.
        if (i + 1 >= argc) {
          if (o->missing) return usage_error(o->missing, o->name);
          value = "";
        } else {
          // Takes the next word whatever it looks like, so a file name may begin with a dash;
          // "--save --quiet" saves to a file called --quiet. Advancing i keeps the value from
          // being read again as a word of its own.
          value = argv[++i];
        }
      }
      const int status = o->parse(value, a);
      if (status >= 0) return status;
    } else if (s.size() > 1 && s[0] == '-') {
      // A lone "-" is let through as an ordinary word, but "-5" lands here, so a negative number
      // cannot be given as a positional argument.
      return usage_error("unknown option %s", s.c_str());
    } else if (a->command.empty()) {
      // The first plain word is the command and later ones are its arguments: "solve 12 --quiet"
      // gives the command "solve" and one positional, "12".
      a->command = s;
    } else {
      a->positional.push_back(s);
    }
  }
  // The command may still be empty at this point, as after --help alone, and its name has not been
  // looked up.
  return -1;
}

namespace {

// The third field holds the option bits a command takes beyond those in OPT_EVERY_COMMAND. Giving
// a command another option means adding the bit here and describing it in the usage text of the
// same row; without the bit, refuse_other_options turns the option away.
const Command COMMANDS[] = {
    {"list", cmd_list, 0, "  list                       one line per stored level and its movie\n"},
    {"export", cmd_export, OPT_MOVIE,
     "  export LEVEL [FILE] [--movie]\n"
     "                             the level as a level file: its name and hint as a first\n"
     "                             line \"; Name: hint\", the layout, and with --movie its\n"
     "                             movie after the rows (standard output by default)\n"},
    {"import", cmd_import, OPT_FORCE,
     "  import LEVEL FILE [--force]\n"
     "                             check a level file against the level rules and store it\n"
     "                             as LEVEL with its name and hint; a movie in the file is\n"
     "                             stored only when it replays to an escape with the score\n"
     "                             it claims, else nothing is; without one the level's old\n"
     "                             movie is deleted; --force overwrites\n"},
    {"pack", cmd_pack, OPT_FORCE,
     "  pack FILE LEVEL.txt... [--force]\n"
     "                             build a pack, a store of the level files given as levels 1,\n"
     "                             2, ... with their names, hints and movies, that players\n"
     "                             open with burrowkin -p FILE; every movie must replay to an\n"
     "                             escape; the pack is checked as the game reads it\n"},
    {"movie", cmd_movie, 0,
     "  movie LEVEL [FILE]         the level's movie in the text form of content/movies\n"
     "                             (level 0: the built-in one; standard output by default)\n"},
    {"render", cmd_render, OPT_DESIGNER,
     "  render LEVEL FILE.png [--designer]\n"
     "                             the level as a run starts, as a PNG picture; --designer\n"
     "                             also shows what play hides: escape ladders drawn and\n"
     "                             marked S, false brick framed and marked X, hidden\n"
     "                             monsters' bricks marked M, the starts marked P and E\n"},
    {"replay", cmd_replay, 0,
     "  replay LEVEL               replay the level's movie (level 0: the built-in one)\n"},
    {"verify", cmd_verify, 0, "  verify                     replay every movie of the store\n"},
    {"track", cmd_track, 0,
     "  track LEVEL [FILE]         the run state of the movie's replay, tick by tick, as the\n"
     "                             tests keep it in content/movies/NNN.track (level 0: the\n"
     "                             built-in movie; standard output by default)\n"},
    {"solve", cmd_solve,
     OPT_WRITE | OPT_SAVE | OPT_NAME | OPT_SECONDS | OPT_STATES | OPT_THREADS | OPT_PHASE | OPT_BEAM | OPT_QUIET,
     "  solve LEVEL [--write] [--save FILE] [--name NAME] [--seconds S] [--states N]\n"
     "              [--threads T] [--phase P] [--beam W] [--quiet]\n"
     "                             search for a run that passes the level; --write stores\n"
     "                             it as the level's movie (player name \"solver\" or NAME),\n"
     "                             --save writes it as movie text;\n"
     "                             --seconds bounds the search (default 300), --states the\n"
     "                             states expanded, 1 to 2000000000 (the same states give the\n"
     "                             same run), --threads the runs stepped side by side, 1 to 64\n"
     "                             (default: every CPU the process may use; the result does\n"
     "                             not depend on it), --phase fixes the starting phase (0 to\n"
     "                             23), --beam searches one beam width only (1 to 16000); a\n"
     "                             line a second on standard error tells how it goes (the best\n"
     "                             run so far and how many objects it took), unless --quiet.\n"
     "                             First a check looks for objects and an exit the hero can\n"
     "                             never reach (enemies aside) and names their cells. The\n"
     "                             result line ends with stop= and why the search stopped:\n"
     "                               unreachable  an object or the exit can never be reached:\n"
     "                                            the level cannot be passed (cell named)\n"
     "                               exhausted    every state its moves reach was searched:\n"
     "                                            no better run exists (none, when unsolved)\n"
     "                               bound        nothing left out could beat the run found\n"
     "                               widest       the widest beam was searched and found no\n"
     "                                            run; a way may still exist\n"
     "                               idle         rounds stopped finding better runs: after\n"
     "                                            the widest beam, rounds from the best run\n"
     "                                            cut short search the rest of it again\n"
     "                               seconds      the time ran out (--seconds)\n"
     "                               states       the states ran out (--states)\n"
     "                               beam         the one --beam width was searched\n"
     "                             Memory: at most about 215 MB and 4 MB for each thread\n"
     "                             more, whatever the time allowed (66432 states, 4M seen\n"
     "                             states, 4M moves; level 0: 245 MB on 8 threads, 440 MB\n"
     "                             on 64)\n"},
};

}  // namespace

// The match is exact, so an abbreviation, an unknown name or an empty one gives null.
const Command* find_command(const std::string& name) {
  for (const Command& c : COMMANDS)
    if (name == c.name) return &c;
  return nullptr;
}

// --help: the commands' lines, then the options every command takes.
void print_usage(FILE* out) {
  fputs("usage: burrowkin-tool COMMAND [ARGUMENTS] [--store FILE]\n\ncommands:\n", out);
  for (const Command& c : COMMANDS) fputs(c.usage, out);
  fputs("\n", out);
  // Prints only rows with a help text, here --store, --help and --version, because the others
  // already stand in their commands' usage.
  for (const Option& o : OPTIONS)
    if (o.help) fputs(o.help, out);
  fputs("\n"
        "Graphics sets (render) come from ~/.burrowkin/burk, then the game's data\n"
        "directories.\n"
        "\n"
        "exit status: 0 success, 1 the result is not the one asked for, 2 bad arguments or files\n",
        out);
}

// Options that the command does not take are mistakes, not silently ignored.
// Gives -1 to go on, or the exit status.
int refuse_other_options(const Args& a, const Command& c) {
  // For "list --force", given holds OPT_FORCE and list takes no options of its own, so that bit is
  // what remains.
  const uint32_t foreign = a.given & ~(c.options | OPT_EVERY_COMMAND);
  if (!foreign) return -1;
  // The search has no end test. It stops because foreign is not zero here and parse_args sets bits
  // only from rows of this table, so some row must match.
  const Option* o = OPTIONS;
  while (!(o->bit & foreign)) o++;
  std::string takers;
  // Collects every command that takes the option, giving for example "--force is an option of
  // import or pack, not of list". If several options are out of place, only the first in table
  // order is named.
  for (const Command& other : COMMANDS)
    if (other.options & o->bit) takers += std::string(takers.empty() ? "" : " or ") + other.name;
  // Printed directly because usage_error has room for a single value and this message needs three.
  fprintf(stderr, "burrowkin-tool: %s is an option of %s, not of %s\n", o->name, takers.c_str(), c.name);
  fprintf(stderr, "(burrowkin-tool --help lists the commands)\n");
  return EXIT_USAGE;
}
