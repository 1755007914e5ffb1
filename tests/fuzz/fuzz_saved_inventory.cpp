// libFuzzer target of the saved inventory reader, against the items database
// of the bundled settings. The input is a saved inventory text. One that reads
// is written again by the saved-inventory writer (which refuses only texts
// that are not UTF-8), and that text reads back to an inventory that is
// written to the same bytes; a text that does not read fails with an error
// text and hands out nothing.
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "core/argconfig/config.h"
#include "fuzz_input.h"
#include "modules/inventory/items_database.h"
#include "modules/inventory/saved_inventory.h"

#ifndef VELMORAN_FUZZ_SETTINGS_DIR
#error "VELMORAN_FUZZ_SETTINGS_DIR names the bundled settings folder"
#endif

namespace {

using velmoran::fuzz::broken;
namespace inventory = velmoran::modules::inventory;

std::optional<inventory::ItemsDatabase> database;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::ifstream in(VELMORAN_FUZZ_SETTINGS_DIR "/items.json", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto config = velmoran::Config::from_json_text(text.str(), "items.json");
  if (!config) broken("the bundled items settings do not read");
  auto loaded = inventory::load_items_database(*config);
  if (!loaded || loaded->records.empty()) broken("the bundled items database does not load");
  database.emplace(std::move(*loaded));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto record = inventory::read_saved_inventory(text, *database);
  if (!record) {
    if (record.error().empty()) broken("a refused saved inventory has no error text");
    return 0;
  }
  const auto written = inventory::write_saved_inventory(*record);
  if (!written) return 0;  // a text of the record is not UTF-8
  const auto again = inventory::read_saved_inventory(*written, *database);
  if (!again) broken("a written saved inventory does not read back");
  const auto rewritten = inventory::write_saved_inventory(*again);
  if (!rewritten || *rewritten != *written) broken("a saved inventory read back is written differently");
  return 0;
}
