#include "records/database/postgres_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "records/database/descriptors.h"
#include "records/database/postgres_session.h"
#include "records/database/schema.h"
#include "records/database/task_summary.h"
#include "records/reading/exit_codes.h"
#include "records/reading/text_encoding.h"

namespace {

// Advisory lock (two-key form, apart from the per-result keys) held while
// the schema is created, so that first loaders do not race on it.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(1986359924, 1)";
constexpr size_t kCopyChunkBytes = 256 << 10;

// A statement with text parameters; value receives the first field of the
// first row when asked for.
int run(const PostgresSession& s, const char* what, const std::string& sql,
        const std::vector<std::string>& params = {}, std::string* value = nullptr) {
  std::vector<const char*> texts;
  for (const std::string& p : params) texts.push_back(p.c_str());
  PostgresResult result(pq::execParams(s.conn, sql.c_str(), static_cast<int>(texts.size()), nullptr,
                                       texts.data(), nullptr, nullptr, 0));
  ExecStatusType status = result ? pq::resultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    return postgresFailure(s, what, result.get());
  if (value != nullptr) {
    *value = pq::ntuples(result.get()) > 0 && !pq::getisnull(result.get(), 0, 0)
                 ? pq::getvalue(result.get(), 0, 0)
                 : "";
  }
  return kExitOk;
}

int connect(const std::string& url, PostgresConnection& conn, PostgresSession& s) {
  int code = connectPostgres(url, conn, s);
  if (code != kExitOk) return code;
  if (pq::setClientEncoding(conn.get(), "UTF8") != 0)
    return postgresFailure(s, "setting UTF8", nullptr);
  code = requireUtf8Database(s);
  if (code != kExitOk) return code;
  return run(s, "setting the session", "SET client_min_messages = warning");
}

// Creates the schema on first use, brings an older one forward and refuses
// one of a newer version; a database that is up to date is only read.
int ensureSchema(const PostgresSession& s) {
  int version = kNoSchema;
  int code = readPostgresSchemaVersion(s, version);
  if (code != kExitOk || version == kSchemaVersion) return code;
  code = run(s, "BEGIN", "BEGIN");
  if (code == kExitOk) code = run(s, "locking the schema", kSchemaLock);
  // Another loader may have done it meanwhile.
  if (code == kExitOk) code = readPostgresSchemaVersion(s, version);
  std::vector<std::string> statements;
  if (code == kExitOk && version <= 0) {
    statements = schemaStatements(Dialect::kPostgres);
    statements.push_back("INSERT INTO schema_version (version) VALUES (" +
                         std::to_string(kSchemaVersion) + ")");
  } else if (code == kExitOk && version != kSchemaVersion) {
    statements = upgradeStatements(version, Dialect::kPostgres);
    if (statements.empty()) code = checkSchemaVersion(s.name, version);
  }
  for (const std::string& statement : statements) {
    if (code == kExitOk) code = run(s, "creating the schema", statement);
  }
  if (code != kExitOk) {
    pq::clear(pq::exec(s.conn, "ROLLBACK"));
    return code;
  }
  return run(s, "COMMIT", "COMMIT");
}

std::string idText(int64_t id) { return std::to_string(id); }

// The rows of one COPY, sent in messages of about kCopyChunkBytes whatever
// one row holds (a message may end inside a row): what the loader holds and
// what the server must take at once stay bounded.
class CopyStream {
 public:
  explicit CopyStream(const PostgresSession& s) : s_(s) { buffer_.reserve(kCopyChunkBytes + 64); }

  // COPY text format: backslash, tab, line feed and carriage return
  // escaped.
  void text(const std::string& value) {
    const std::string utf8 = isUtf8(value) ? std::string() : asUtf8(value);
    const std::string& source = utf8.empty() ? value : utf8;
    // Runs without a character to escape go in whole, cut at the chunk size.
    for (size_t at = 0; at < source.size();) {
      size_t plain = std::min(source.find_first_of("\\\t\n\r", at), source.size());
      plain = std::min(plain, at + (kCopyChunkBytes - std::min(buffer_.size(), kCopyChunkBytes)));
      buffer_.append(source, at, plain - at);
      at = plain;
      if (at < source.size()) {
        switch (source[at]) {
          case '\\':
            buffer_ += "\\\\";
            ++at;
            break;
          case '\t':
            buffer_ += "\\t";
            ++at;
            break;
          case '\n':
            buffer_ += "\\n";
            ++at;
            break;
          case '\r':
            buffer_ += "\\r";
            ++at;
            break;
          default:
            break;
        }
      }
      if (buffer_.size() >= kCopyChunkBytes) flush();
    }
  }
  void raw(const std::string& value) {
    buffer_ += value;
    if (buffer_.size() >= kCopyChunkBytes) flush();
  }
  void put(char c) { buffer_ += c; }

  void value(const Column& column, const Value& value) {
    put('\t');
    if (value.null) {
      raw("\\N");
    } else if (column.type == ColumnType::kInteger) {
      raw(std::to_string(value.integer));
    } else if (column.type == ColumnType::kReal) {
      // The value as read, not its text: both databases get the same double.
      char digits[32];
      std::snprintf(digits, sizeof digits, "%.17g", value.real);
      raw(digits);
    } else {
      text(value.text);
    }
  }

  // Sends what is buffered; kExitOk, or the failure (told once).
  int flush() {
    if (code_ == kExitOk && !buffer_.empty() &&
        pq::putCopyData(s_.conn, buffer_.data(), static_cast<int>(buffer_.size())) != 1) {
      code_ = postgresFailure(s_, "sending rows", nullptr);
    }
    buffer_.clear();
    return code_;
  }
  int code() const { return code_; }

 private:
  const PostgresSession& s_;
  std::string buffer_;
  int code_ = kExitOk;
};

// The file's line of the COPY stream's line that context ("COPY table,
// line N...") names, or 0: one row per record.
// A record with its descriptor_id (0 for none).
using NumberedRecord = std::pair<const Record*, int64_t>;

long fileLineOf(const char* context, const std::vector<NumberedRecord>& records) {
  const char* at = context == nullptr ? nullptr : std::strstr(context, ", line ");
  if (at == nullptr) return 0;
  long copyLine = std::strtol(at + 7, nullptr, 10);
  if (copyLine <= 0 || static_cast<size_t>(copyLine) > records.size()) return 0;
  return records[static_cast<size_t>(copyLine - 1)].first->line;
}

// COPY of the rows of records into layout's table, or of the descriptors
// (records: the first record naming each, in order) when layout is null.
int copyRecords(const PostgresSession& s, const RecordLayout* layout,
                const std::vector<NumberedRecord>& records, const std::string& fileId,
                const std::string& path) {
  std::string target = layout != nullptr
                           ? std::string(layout->table) + " (" + columnList(*layout) + ")"
                           : "descriptor (file_id, descriptor_id, processor_model, project, app,"
                             " friendly_name, platform, plan_class)";
  PostgresResult start(pq::exec(s.conn, ("COPY " + target + " FROM STDIN").c_str()));
  if (!start || pq::resultStatus(start.get()) != PGRES_COPY_IN) {
    return postgresFailure(s, "starting COPY", start.get());
  }
  CopyStream stream(s);
  const Column text{"text", ColumnType::kText, false};
  for (const auto& [record, id] : records) {
    const RecordLayout& own = layoutOf(record->type);
    int at = descriptorColumn(own);
    if (layout == nullptr) {
      stream.raw(fileId + '\t' + std::to_string(id));
      for (int i = 0; i < kDescriptorColumns; ++i) {
        stream.value(text, record->values[static_cast<size_t>(at + i)]);
      }
    } else {
      stream.raw(fileId + '\t' + std::to_string(record->segment) + '\t' +
                 std::to_string(record->line));
      for (size_t i = 0; i < own.columns.size(); ++i) {
        int index = static_cast<int>(i);
        if (index == at) stream.raw('\t' + std::to_string(id));
        if (at >= 0 && index >= at && index < at + kDescriptorColumns) continue;
        stream.value(own.columns[i], record->values[i]);
      }
    }
    stream.put('\n');
    if (stream.code() != kExitOk) break;
  }
  int code = stream.flush();
  if (pq::putCopyEnd(s.conn, code == kExitOk ? nullptr : "load abandoned") != 1) {
    return postgresFailure(s, "ending COPY", nullptr);
  }
  PostgresResult end(pq::getResult(s.conn));
  if (code == kExitOk && (!end || pq::resultStatus(end.get()) != PGRES_COMMAND_OK)) {
    code = postgresFailure(s, "loading rows", end.get());
    long line = end ? fileLineOf(pq::resultErrorField(end.get(), PG_DIAG_CONTEXT), records) : 0;
    if (line > 0) {
      std::fprintf(stderr, "vantrel-records: %s:%ld: the database refused this line's record\n",
                   path.c_str(), line);
    }
  }
  while (PostgresResult more{pq::getResult(s.conn)}) {
  }
  return code;
}

int loadFileRows(const PostgresSession& s, const LoadedFile& file, std::string& fileId) {
  int code = run(s, "numbering the file",
                 "SELECT nextval(pg_get_serial_sequence('result_file', 'file_id'))", {}, &fileId);
  if (code != kExitOk) return code;
  FileDescriptors descriptors = numberDescriptors(file.content);
  std::vector<NumberedRecord> named;
  for (size_t d = 0; d < descriptors.first.size(); ++d) {
    named.emplace_back(descriptors.first[d], static_cast<int64_t>(d + 1));
  }
  if (!named.empty()) code = copyRecords(s, nullptr, named, fileId, file.path);
  if (code != kExitOk) return code;
  std::vector<std::vector<NumberedRecord>> byType(kRecordTypeCount);
  for (size_t r = 0; r < file.content.records.size(); ++r) {
    const Record& record = file.content.records[r];
    byType[static_cast<size_t>(record.type)].emplace_back(&record, descriptors.idOf[r]);
  }
  for (const RecordLayout& layout : recordLayouts()) {
    const std::vector<NumberedRecord>& records = byType[static_cast<size_t>(layout.type)];
    if (records.empty()) continue;
    code = copyRecords(s, &layout, records, fileId, file.path);
    if (code != kExitOk) return code;
  }
  return run(s, "summing up the tasks", taskSummaryFill(Dialect::kPostgres, false), {fileId});
}

// Loaders of the same result wait here for each other; the second then
// sees and replaces the first one's rows. Also deletes an earlier rejection.
int lockResult(const PostgresSession& s, const std::vector<std::string>& name) {
  int code =
      run(s, "locking the result", "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", name);
  if (code != kExitOk) return code;
  return run(s, "deleting an earlier rejection",
             "DELETE FROM result_rejected WHERE result_name = $1", name);
}

int deleteRows(const PostgresSession& s, const std::vector<std::string>& name) {
  // A result loaded for the first time, as nearly every one is, has no rows
  // to look for in each table (the result's lock is held: none can come).
  std::string loaded;
  int code = run(s, "looking for earlier files",
                 "SELECT 1 FROM result_file WHERE result_name = $1 LIMIT 1", name, &loaded);
  if (code != kExitOk || loaded.empty()) return code;
  for (const std::string& table : fileTables()) {
    if (code != kExitOk) return code;
    code = run(s, "deleting earlier rows",
               "DELETE FROM " + table +
                   " WHERE file_id IN (SELECT file_id FROM result_file WHERE result_name = $1)",
               name);
  }
  return code;
}

int loadInTransaction(const PostgresSession& s, const LoadRequest& request) {
  const std::vector<std::string> name = {asUtf8(request.resultName)};
  int code = lockResult(s, name);
  if (code == kExitOk) code = deleteRows(s, name);
  std::vector<std::string> fileIds(request.files.size());
  for (size_t i = 0; i < request.files.size() && code == kExitOk; ++i) {
    code = loadFileRows(s, request.files[i], fileIds[i]);
  }
  // The result's files are recorded last: rows without their file row are
  // never visible, since all of it commits at once.
  if (code == kExitOk) {
    code = run(s, "deleting earlier files", "DELETE FROM result_file WHERE result_name = $1", name);
  }
  for (size_t i = 0; i < request.files.size() && code == kExitOk; ++i) {
    const LoadedFile& file = request.files[i];
    code = run(s, "recording the file",
               "INSERT INTO result_file (file_id, result_name, file_index, file_name, line_count,"
               " segment_count, cut_writes, wu_id) VALUES ($1, $2, $3, $4, $5, $6, $7,"
               " NULLIF($8, '-1')::bigint)",
               {fileIds[i], name[0], std::to_string(i), asUtf8(file.path),
                std::to_string(file.content.lineCount), std::to_string(file.content.segmentCount),
                std::to_string(file.content.cutWrites), idText(request.wuId)});
  }
  return code;
}

// Runs work inside one transaction: all of it or nothing.
template <typename Work>
int inTransaction(const std::string& url, Work work) {
  PostgresConnection conn;
  PostgresSession s{};
  int code = connect(url, conn, s);
  if (code == kExitOk) code = ensureSchema(s);
  if (code == kExitOk) code = run(s, "BEGIN", "BEGIN");
  if (code != kExitOk) return code;
  code = work(s);
  if (code != kExitOk) {
    pq::clear(pq::exec(s.conn, "ROLLBACK"));
    return code;
  }
  return run(s, "COMMIT", "COMMIT");
}

}  // namespace

int loadIntoPostgres(const std::string& url, const LoadRequest& request) {
  return inTransaction(url,
                       [&](const PostgresSession& s) { return loadInTransaction(s, request); });
}

int loadBatchIntoPostgres(const std::string& url, const NextRequest& next) {
  PostgresConnection conn;
  PostgresSession s{};
  int code = connect(url, conn, s);
  if (code == kExitOk) code = ensureSchema(s);
  LoadRequest request;
  bool more = code == kExitOk && next(request);
  while (more && code == kExitOk) {
    code = run(s, "BEGIN", "BEGIN");
    for (size_t n = 0; more && code == kExitOk && n < kBatchResultsPerCommit; ++n) {
      code = loadInTransaction(s, request);
      if (code == kExitOk) more = next(request);
    }
    if (code != kExitOk) {
      pq::clear(pq::exec(s.conn, "ROLLBACK"));
      return code;
    }
    code = run(s, "COMMIT", "COMMIT");
  }
  return code;
}

int recordRejectionInPostgres(const std::string& url, const Rejection& rejection) {
  return inTransaction(url, [&](const PostgresSession& s) {
    const std::vector<std::string> name = {asUtf8(rejection.resultName)};
    int code = lockResult(s, name);
    if (code == kExitOk) code = deleteRows(s, name);
    if (code == kExitOk) {
      code =
          run(s, "deleting earlier files", "DELETE FROM result_file WHERE result_name = $1", name);
    }
    if (code != kExitOk) return code;
    return run(s, "recording the rejection",
               "INSERT INTO result_rejected (result_name, wu_id, file_name, line, reason,"
               " problem_count) VALUES ($1, NULLIF($2, '-1')::bigint, $3, $4, $5, $6)",
               {name[0], idText(rejection.wuId), asUtf8(rejection.fileName),
                std::to_string(rejection.line), asUtf8(rejection.reason),
                std::to_string(rejection.problemCount)});
  });
}

int recordErrorInPostgres(const std::string& url, const ErrorReport& report) {
  return inTransaction(url, [&](const PostgresSession& s) {
    return run(s, "recording the error",
               "INSERT INTO result_error (wu_id, wu_name, error_mask, batch_id)"
               " VALUES ($1, NULLIF($2, ''), $3, NULLIF($4, '-1')::bigint)"
               " ON CONFLICT (wu_id) DO UPDATE SET wu_name = EXCLUDED.wu_name,"
               " error_mask = EXCLUDED.error_mask, batch_id = EXCLUDED.batch_id,"
               " recorded_at = now()",
               {std::to_string(report.wuId), asUtf8(report.wuName),
                std::to_string(report.errorMask), idText(report.batchId)});
  });
}

int migratePostgres(const std::string& url) {
  PostgresConnection conn;
  PostgresSession s{};
  int code = connect(url, conn, s);
  return code == kExitOk ? ensureSchema(s) : code;
}
