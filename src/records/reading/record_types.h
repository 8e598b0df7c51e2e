// The record types of a Vantrel result file and the typed columns each one
// fills: one table per type, the same description for the reader, both
// loaders and the schema. A series record (conso, check, occupation) is one
// row too: its samples packed in one text column ("samples": the file's own
// sample fields, ";"-separated, checked against the sample columns), with
// their count and greatest values beside them, so that a file's rows stay
// about as many and as large as its lines.
#ifndef VANTREL_RECORDS_RECORD_TYPES_H
#define VANTREL_RECORDS_RECORD_TYPES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class RecordType {
  kMethod,
  kLongueurWu,
  kCreditCycle,
  kCycle,
  kHostId,
  kProcessorModel,
  kDisplayAdapter,
  kGpu,
  kGpuMessage,
  kDelai,
  kResources,
  kActiveProject,
  kProjet,
  kUpload,
  kDownload,
  kConso,
  kCheck,
  kOccupation,
  kDuree,
  kRun,
  kNewWu,
  kDlApp,
  kActiveTask,
};
constexpr size_t kRecordTypeCount = static_cast<size_t>(RecordType::kActiveTask) + 1;

enum class ColumnType { kInteger, kReal, kText };

struct Column {
  const char* name;
  ColumnType type;
  bool nullable;
};

struct RecordLayout {
  RecordType type;
  const char* table;
  std::vector<Column> columns;        // after file_id, segment and line
  std::vector<Column> sampleColumns;  // series only: the fields of one packed sample
};

// Where the six columns of the task descriptor (processor_model, project,
// app, friendly_name, platform, plan_class) start in layout.columns, or -1.
// The database keeps them once per file and descriptor, in the descriptor
// table, and the record's row holds its descriptor_id.
int descriptorColumn(const RecordLayout& layout);
constexpr int kDescriptorColumns = 6;

// Every layout, in RecordType order.
const std::vector<RecordLayout>& recordLayouts();
const RecordLayout& layoutOf(RecordType type);

// A field value, checked against its column type when the line was read.
// The text is kept as the file holds it; numbers are also parsed.
struct Value {
  std::string text;
  bool null = false;
  int64_t integer = 0;
  double real = 0;
};

struct Record {
  RecordType type;
  int segment;                // 1 for the first process start in the file, 2 after a restart...
  long line;                  // 1-based line number in the file
  std::vector<Value> values;  // one per layout column
};

#endif
