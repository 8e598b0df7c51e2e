// The records of Vantrel's result file, each defined once: the text that
// names it, how its line is laid out, and its fields in order with their
// kinds. The application writes every record through these definitions
// (format/record_text.h), and the project side and the tests read through
// them. This folder includes nothing of the application's or the project
// side's folders, so both may use it.
//
// Adding a field to a definition changes the writer's argument count, which
// every writer call checks at compile time, and the field count that the
// reader checks (see fileFieldCount and its uses).
#ifndef VANTREL_FORMAT_RECORD_FORMATS_H
#define VANTREL_FORMAT_RECORD_FORMATS_H

#include <cstddef>

namespace format {

// How a record's line begins; fields are ";"-separated after it.
enum class Shape {
  kNamed,        // NAME;field;...
  kStamped,      // STAMP;NAME;field;...  (the first field is the stamp)
  kUnitStamped,  // STAMP;NAME|WORK UNIT;field;...
  kPrefixed,     // LOG PREFIX NAME;field  or, glued, LOG PREFIX NAMEfield
  kTabbed,       // NAME<tab>field;...
  kBare,         // the one text field alone, with its own line feed
};

enum class Kind {
  kStamp,         // seconds since 1970, whole
  kLogPrefix,     // the log's "HH:MM:SS (pid):" prefix, or the text naming the step that failed
  kInteger,       // decimal digits, may be negative
  kReal,          // "%f": six decimals
  kOptionalReal,  // a real, or empty when the client did not tell
  kText,          // one field, holding no ";"
  kOptionalText,  // the last field of a line, left out with its ";" when absent
  kFreeText,      // text that may hold ";": the surplus fields of the line are its own
  kAppName,       // "application|user-friendly name": one field, two values
  kDescriptor,    // processor model;project;application|name;platform;plan class
  kWorkUnit,      // the work unit named after the "|" of the record's name
  kSeries,        // one field per sample, to the end of the line
  kEmpty,         // a field always written empty
};

struct Field {
  const char* name;
  Kind kind;
  // The collection keeps this field already joined to the one before it
  // (";"-separated, as the file holds them): the writer takes the run of
  // such fields as one text (format::Collected).
  bool collectedWithPrevious = false;
};

constexpr bool kCollected = true;

// The fields of the file a kind takes: a descriptor five, the work unit none
// (it stands in the record's name field), a series or free text at least
// one.
constexpr size_t fileFieldsOf(Kind kind) {
  switch (kind) {
    case Kind::kDescriptor:
      return 5;
    case Kind::kWorkUnit:
      return 0;
    default:
      return 1;
  }
}

// Each record type is a struct with:
//   name      the text that names it on its line
//   shape     how its line begins
//   fields    its fields in order (the stamp, log prefix and work unit
//             included, where the shape has them)
//   trailing  true when the line ends with ";" after its last field
// and, for kPrefixed, glued: no ";" between the name and the first field.

struct Method {
  static constexpr const char* name = "method 3";
  static constexpr Shape shape = Shape::kPrefixed;
  static constexpr bool glued = false;
  static constexpr Field fields[] = {{"log_prefix", Kind::kLogPrefix},
                                     {"clock_mhz", Kind::kInteger}};
  static constexpr bool trailing = false;
};

struct LongueurWu {
  static constexpr const char* name = "Longueur_wu";
  static constexpr Shape shape = Shape::kNamed;
  static constexpr Field fields[] = {{"seconds", Kind::kInteger}};
  static constexpr bool trailing = false;
};

struct CreditCycle {
  static constexpr const char* name = "Credit_cycle";
  static constexpr Shape shape = Shape::kNamed;
  static constexpr Field fields[] = {{"credit", Kind::kReal}, {"cycle_count", Kind::kInteger}};
  static constexpr bool trailing = false;
};

struct Cycle {
  static constexpr const char* name = "cycle";
  static constexpr Shape shape = Shape::kPrefixed;
  static constexpr bool glued = true;
  static constexpr Field fields[] = {{"log_prefix", Kind::kLogPrefix}, {"cycle", Kind::kInteger}};
  static constexpr bool trailing = false;
};

struct HostId {
  static constexpr const char* name = "hostid";
  static constexpr Shape shape = Shape::kNamed;
  static constexpr Field fields[] = {{"hostid", Kind::kInteger}};
  static constexpr bool trailing = false;
};

struct ProcessorModel {
  static constexpr const char* name = "p_model";
  static constexpr Shape shape = Shape::kNamed;
  static constexpr Field fields[] = {{"processor_model", Kind::kFreeText},
                                     {"client_cpus", Kind::kInteger},
                                     {"host_cpus", Kind::kInteger}};
  static constexpr bool trailing = false;
};

struct DisplayAdapter {
  static constexpr const char* name = "edd";
  static constexpr Shape shape = Shape::kNamed;
  static constexpr Field fields[] = {{"device_id", Kind::kText},
                                     {"device_string", Kind::kFreeText}};
  static constexpr bool trailing = false;
};

struct Gpu {
  static constexpr const char* name = "GPU";
  static constexpr Shape shape = Shape::kNamed;
  static constexpr Field fields[] = {
      {"vendor", Kind::kText},    {"device_num", Kind::kInteger},    {"name", Kind::kFreeText},
      {"target", Kind::kInteger}, {"compute_units", Kind::kInteger}, {"clock_mhz", Kind::kInteger}};
  static constexpr bool trailing = false;
};

// A line of the GPU probes' own text: it follows the host records, and its
// text carries its line feed.
struct GpuMessage {
  static constexpr const char* name = "";
  static constexpr Shape shape = Shape::kBare;
  static constexpr Field fields[] = {{"message", Kind::kFreeText}};
  static constexpr bool trailing = false;
};

struct Delai {
  static constexpr const char* name = "delai";
  static constexpr Shape shape = Shape::kStamped;
  static constexpr Field fields[] = {{"time", Kind::kStamp},       {"project", Kind::kText},
                                     {"app", Kind::kAppName},      {"", Kind::kEmpty},
                                     {"received", Kind::kInteger}, {"deadline", Kind::kInteger}};
  static constexpr bool trailing = false;
};

struct Resources {
  static constexpr const char* name = "resources";
  static constexpr Shape shape = Shape::kStamped;
  static constexpr Field fields[] = {{"time", Kind::kStamp},
                                     {"result_name", Kind::kText},
                                     {"descriptor", Kind::kDescriptor},
                                     {"resources", Kind::kText}};
  static constexpr bool trailing = false;
};

struct ActiveProject {
  static constexpr const char* name = "active_project";
  static constexpr Shape shape = Shape::kStamped;
  static constexpr Field fields[] = {
      {"time", Kind::kStamp},           {"project", Kind::kText},
      {"processor_model", Kind::kText}, {"client_cpus", Kind::kInteger},
      {"clock_mhz", Kind::kInteger},    {"project_hostid", Kind::kText}};
  static constexpr bool trailing = false;
};

struct Projet {
  static constexpr const char* name = "projet";
  static constexpr Shape shape = Shape::kNamed;
  static constexpr Field fields[] = {{"master_url", Kind::kText}, {"project", Kind::kFreeText}};
  static constexpr bool trailing = false;
};

struct Upload {
  static constexpr const char* name = "upload";
  static constexpr Shape shape = Shape::kStamped;
  static constexpr Field fields[] = {{"time", Kind::kStamp},
                                     {"descriptor", Kind::kDescriptor},
                                     {"output_bytes", Kind::kReal, kCollected},
                                     {"final_cpu_time", Kind::kOptionalReal, kCollected}};
  static constexpr bool trailing = false;
};

// Written when the result is identified with its input size alone
// ("...;input_bytes;"), or completed once the result is uploaded.
struct Download {
  static constexpr const char* name = "download";
  static constexpr Shape shape = Shape::kStamped;
  static constexpr Field fields[] = {{"time", Kind::kStamp},
                                     {"project", Kind::kText},
                                     {"app", Kind::kAppName, kCollected},
                                     {"input_bytes", Kind::kReal, kCollected},
                                     {"plan_class", Kind::kText, kCollected},
                                     {"final_cpu_time", Kind::kOptionalReal, kCollected}};
  static constexpr bool trailing = false;
};

struct Conso {
  static constexpr const char* name = "conso";
  static constexpr Shape shape = Shape::kUnitStamped;
  static constexpr Field fields[] = {{"time", Kind::kStamp},
                                     {"work_unit", Kind::kWorkUnit},
                                     {"descriptor", Kind::kDescriptor},
                                     {"working_set", Kind::kSeries, kCollected}};
  static constexpr bool trailing = false;
};

// Each sample is "cpu time|checkpoint cpu time".
struct Check {
  static constexpr const char* name = "check";
  static constexpr Shape shape = Shape::kUnitStamped;
  static constexpr Field fields[] = {{"time", Kind::kStamp},
                                     {"work_unit", Kind::kWorkUnit},
                                     {"descriptor", Kind::kDescriptor},
                                     {"cpu_time", Kind::kSeries, kCollected}};
  static constexpr bool trailing = false;
};

struct Occupation {
  static constexpr const char* name = "occupation";
  static constexpr Shape shape = Shape::kStamped;
  static constexpr Field fields[] = {{"time", Kind::kStamp},
                                     {"descriptor", Kind::kDescriptor},
                                     {"slot_kib", Kind::kSeries, kCollected}};
  static constexpr bool trailing = false;
};

struct Duree {
  static constexpr const char* name = "duree";
  static constexpr Shape shape = Shape::kUnitStamped;
  static constexpr Field fields[] = {{"time", Kind::kStamp},
                                     {"work_unit", Kind::kWorkUnit},
                                     {"descriptor", Kind::kDescriptor},
                                     {"final_cpu_time", Kind::kOptionalReal, kCollected},
                                     {"final_elapsed_time", Kind::kOptionalReal, kCollected}};
  static constexpr bool trailing = true;
};

// The run record of a finished result's accounting: it ends with ";".
struct RunAccounted {
  static constexpr const char* name = "run";
  static constexpr Shape shape = Shape::kStamped;
  static constexpr Field fields[] = {{"time", Kind::kStamp},
                                     {"result_name", Kind::kText},
                                     {"descriptor", Kind::kDescriptor},
                                     {"weight", Kind::kInteger},
                                     {"resources", Kind::kOptionalText}};
  static constexpr bool trailing = true;
};

// The run record of the final phase, for a result still running: no ";" at
// its end, which tells it from the accounting's.
struct RunFinal {
  static constexpr const char* name = "run";
  static constexpr Shape shape = Shape::kStamped;
  static constexpr Field fields[] = {{"time", Kind::kStamp},
                                     {"result_name", Kind::kText},
                                     {"descriptor", Kind::kDescriptor, kCollected},
                                     {"weight", Kind::kInteger},
                                     {"resources", Kind::kOptionalText}};
  static constexpr bool trailing = false;
};

struct NewWu {
  static constexpr const char* name = "New_wu";
  static constexpr Shape shape = Shape::kStamped;
  static constexpr Field fields[] = {{"time", Kind::kStamp},
                                     {"project", Kind::kText},
                                     {"app", Kind::kAppName, kCollected},
                                     {"count", Kind::kInteger}};
  static constexpr bool trailing = false;
};

struct DlApp {
  static constexpr const char* name = "Dl_app";
  static constexpr Shape shape = Shape::kStamped;
  static constexpr Field fields[] = {{"time", Kind::kStamp},
                                     {"project", Kind::kText},
                                     {"app", Kind::kAppName, kCollected},
                                     {"app_bytes", Kind::kReal, kCollected}};
  static constexpr bool trailing = true;
};

struct ActiveTask {
  static constexpr const char* name = "Activetask";
  static constexpr Shape shape = Shape::kTabbed;
  static constexpr Field fields[] = {{"descriptor", Kind::kDescriptor},
                                     {"resources", Kind::kOptionalText, kCollected}};
  static constexpr bool trailing = false;
};

// The number of ";"-separated fields of a record's line, counting the one
// that holds its name (or stamp and name) and the empty one after a trailing
// ";", with every optional text present and a free text or series taking
// one field. Not meaningful for kPrefixed and kBare lines.
template <class R>
constexpr size_t fileFieldCount() {
  // The name's own field; a tabbed line's name shares its first field.
  size_t count = R::shape == Shape::kTabbed ? 0 : 1;
  for (const Field& field : R::fields) count += fileFieldsOf(field.kind);
  return count + (R::trailing ? 1 : 0);
}

// Where the fields after a record's name (or stamp and name) start among
// the ";"-split fields of its line; a tabbed line is split after its tab.
template <class R>
constexpr size_t firstFieldIndex() {
  return R::shape == Shape::kTabbed ? 0 : R::shape == Shape::kNamed ? 1 : 2;
}

constexpr bool sameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// Where the field called name stands among the ";"-split fields of its line
// (the stamp at 0; a descriptor at its first field; a series at its first
// sample). Meaningful up to the first free text. The field count when no
// field has that name.
template <class R>
constexpr size_t fieldIndex(const char* name) {
  size_t at = firstFieldIndex<R>();
  for (const Field& field : R::fields) {
    if (field.kind == Kind::kStamp) {
      if (sameName(field.name, name)) return 0;
      continue;
    }
    if (sameName(field.name, name)) return at;
    at += fileFieldsOf(field.kind);
  }
  return fileFieldCount<R>();
}

}  // namespace format

#endif
