/*
 * Builds the single table of column layouts, one entry per record type. buildLayouts lists the
 * entries, and recordLayouts keeps them in a function-local static that is filled on the first
 * call and shared read-only afterwards. layoutOf uses the enumerator's numeric value as the index,
 * so the entries must stand in the order of RecordType. withDescriptor places the six descriptor
 * columns between a record's own leading and trailing columns, and descriptorColumn finds them
 * again by name and distance.
 */
#include "records/reading/record_types.h"

namespace {

constexpr ColumnType kI = ColumnType::kInteger;
constexpr ColumnType kR = ColumnType::kReal;
constexpr ColumnType kT = ColumnType::kText;

// The task descriptor that several records share: processor model, project,
// application and its user-friendly name (joined by "|" in the file),
// platform, plan class.
std::vector<Column> withDescriptor(std::vector<Column> head, std::vector<Column> tail) {
  // For upload, the head {time} leaves time at index 0, puts the descriptor at 1 to 6 and the
  // tail's output_bytes and final_cpu_time at 7 and 8.
  std::vector<Column> columns = std::move(head);
  // descriptorColumn depends on these names and their order: plan_class has to stay five places
  // after processor_model, and the number of columns has to agree with kDescriptorColumns.
  for (Column c : {Column{"processor_model", kT, false}, Column{"project", kT, false},
                   Column{"app", kT, false}, Column{"friendly_name", kT, false},
                   Column{"platform", kT, false}, Column{"plan_class", kT, false}}) {
    columns.push_back(c);
  }
  for (const Column& c : tail) columns.push_back(c);
  return columns;
}

// A new record type needs its entry at the same position as its enumerator, otherwise layoutOf
// returns a neighbour's layout for every type after it. The last braces of an entry are the sample
// columns, filled for the three series only: one column for conso and occupation, two for check.
std::vector<RecordLayout> buildLayouts() {
  const Column time{"time", kI, false};
  return {
      {RecordType::kMethod, "method", {{"log_prefix", kT, false}, {"clock_mhz", kI, false}}, {}},
      {RecordType::kLongueurWu, "longueur_wu", {{"seconds", kI, false}}, {}},
      {RecordType::kCreditCycle,
       "credit_cycle",
       {{"credit", kR, false}, {"cycle_count", kI, false}},
       {}},
      {RecordType::kCycle, "cycle", {{"log_prefix", kT, false}, {"cycle", kI, false}}, {}},
      {RecordType::kHostId, "hostid", {{"hostid", kI, false}}, {}},
      {RecordType::kProcessorModel,
       "p_model",
       {{"processor_model", kT, false}, {"client_cpus", kI, false}, {"host_cpus", kI, false}},
       {}},
      {RecordType::kDisplayAdapter,
       "edd",
       {{"device_id", kT, false}, {"device_string", kT, false}},
       {}},
      {RecordType::kGpu,
       "gpu",
       {{"vendor", kT, false},
        {"device_num", kI, false},
        {"name", kT, false},
        {"target", kI, false},
        {"compute_units", kI, false},
        {"clock_mhz", kI, false}},
       {}},
      {RecordType::kGpuMessage, "gpu_message", {{"message", kT, false}}, {}},
      {RecordType::kDelai,
       "delai",
       {time,
        {"project", kT, false},
        {"app", kT, false},
        {"friendly_name", kT, false},
        {"received", kI, false},
        {"deadline", kI, false}},
       {}},
      {RecordType::kResources,
       "resources",
       withDescriptor({time, {"result_name", kT, false}}, {{"resources", kT, false}}),
       {}},
      {RecordType::kActiveProject,
       "active_project",
       {time,
        {"project", kT, false},
        {"processor_model", kT, false},
        {"client_cpus", kI, false},
        {"clock_mhz", kI, false},
        {"project_hostid", kT, false}},
       {}},
      {RecordType::kProjet, "projet", {{"master_url", kT, false}, {"project", kT, false}}, {}},
      {RecordType::kUpload,
       "upload",
       withDescriptor({time}, {{"output_bytes", kR, false}, {"final_cpu_time", kR, true}}),
       {}},
      {RecordType::kDownload,
       "download",
       {time,
        {"project", kT, false},
        {"app", kT, false},
        {"friendly_name", kT, false},
        {"input_bytes", kR, false},
        {"plan_class", kT, true},
        {"final_cpu_time", kR, true}},
       {}},
      {RecordType::kConso,
       "conso_series",
       withDescriptor(
           {time, {"work_unit", kT, false}},
           {{"sample_count", kI, false}, {"max_working_set", kI, false}, {"samples", kT, false}}),
       {{"working_set", kI, false}}},
      {RecordType::kCheck,
       "check_series",
       withDescriptor({time, {"work_unit", kT, false}}, {{"sample_count", kI, false},
                                                         {"max_cpu_time", kI, false},
                                                         {"max_checkpoint_cpu_time", kI, false},
                                                         {"samples", kT, false}}),
       {{"cpu_time", kI, false}, {"checkpoint_cpu_time", kI, false}}},
      {RecordType::kOccupation,
       "occupation_series",
       withDescriptor(
           {time},
           {{"sample_count", kI, false}, {"max_slot_kib", kR, false}, {"samples", kT, false}}),
       {{"slot_kib", kR, false}}},
      {RecordType::kDuree,
       "duree",
       withDescriptor({time, {"work_unit", kT, false}},
                      {{"final_cpu_time", kR, true}, {"final_elapsed_time", kR, true}}),
       {}},
      {RecordType::kRun,
       "run",
       withDescriptor({time, {"result_name", kT, false}},
                      {{"weight", kI, false}, {"resources", kT, true}, {"final_phase", kI, false}}),
       {}},
      {RecordType::kNewWu,
       "new_wu",
       {time,
        {"project", kT, false},
        {"app", kT, false},
        {"friendly_name", kT, false},
        {"count", kI, false}},
       {}},
      {RecordType::kDlApp,
       "dl_app",
       {time,
        {"project", kT, false},
        {"app", kT, false},
        {"friendly_name", kT, false},
        {"app_bytes", kR, false}},
       {}},
      {RecordType::kActiveTask, "activetask", withDescriptor({}, {{"resources", kT, true}}), {}},
  };
}

}  // namespace

// Building on first use makes the table available even to static initialisers of other source
// files, and C++ guarantees that the initialisation runs once when threads race for it. The vector
// is never changed, so references into it stay valid.
const std::vector<RecordLayout>& recordLayouts() {
  static const std::vector<RecordLayout> layouts = buildLayouts();
  return layouts;
}

// Upload gives 1, conso_series 2 and activetask 0. p_model and active_project also have a
// processor_model column but no plan_class five places later, so they give -1.
int descriptorColumn(const RecordLayout& layout) {
  const std::vector<Column>& c = layout.columns;
  // The bound is written as a sum because c.size() - kDescriptorColumns would wrap around for
  // layouts with fewer than six columns. With the single column of hostid, 0 + 6 <= 1 is false and
  // the loop never starts, which also keeps c[i + 5] in range.
  for (size_t i = 0; i + kDescriptorColumns <= c.size(); ++i) {
    // The names are plain char pointers; the std::string makes this a comparison of characters and
    // not of addresses.
    if (std::string(c[i].name) == "processor_model" && std::string(c[i + 5].name) == "plan_class") {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// kMethod is index 0 and kActiveTask index 22. The index is not checked, so type must be one of
// the enumerators.
const RecordLayout& layoutOf(RecordType type) { return recordLayouts()[static_cast<size_t>(type)]; }
