// A private module for the opener's tests, built several times: as this
// build has it, with another layout version, with a larger table, and
// without its entry.
#include "tests/text/privatemodule_sample.h"

namespace {

struct Table {
  qingyou::testing::SampleTable table;
#if SAMPLE_EXTRA
  int extra = 0;
#endif
};

const Table kTable = [] {
  Table t;
  t.table.head.size = sizeof(Table);
  t.table.head.version = SAMPLE_VERSION;
  t.table.answer = 42;
  return t;
}();

}  // namespace

#if SAMPLE_ENTRY
extern "C" __attribute__((visibility("default"))) const qingyou::ModuleTableHead*
QingyouSampleTable() {
  return &kTable.table.head;
}
#endif
