/*
 * Registers the page-facing image commands. "new" stores an RGBA image in the calling web view's
 * resource table and answers its id. "rgba" and "size" read a stored image back by that id.
 * "from_bytes" and "from_path" always fail with the fixed unsupported text. Every command runs
 * synchronously and keeps no state beyond the caller's table.
 */
#include "sets/image/image_set.h"

#include <memory>

#include "sets/image/image_value.h"

namespace orvel::sets::image {
namespace {

std::shared_ptr<Image> image_of(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  // A caller without a resource table gets the same message as an id its table does not hold, so
  // the page sees one failure for both cases.
  if (!call.caller().resources)
    throw ipc::CommandFailure(ipc::ResourceTable::invalid_id_message(rid));
  auto image = call.caller().resources->get<Image>(rid, ipc::ResourceKind::image);
  if (!image) throw ipc::CommandFailure(image.error().message);
  return std::move(image).value();
}

// The fixed failure of an image decoder this build does not carry.
std::string unsupported(std::string_view command) {
  return std::string(command) +
         " is only supported if the `image-ico` or `image-png` image features are enabled, and "
         "neither is enabled "
         "in this build";
}

}  // namespace

ipc::ServiceSet image_set() {
  ipc::ServiceSet set{.name = "image", .commands = {}};
  set.commands["new"] = {
      ipc::Execution::sync, [](ipc::CommandContext& call) -> std::optional<ipc::CommandAnswer> {
        // The bytes are taken as sent: their count is not compared with width times height here,
        // so a mismatch shows only where check_rgba is applied.
        const auto bytes = call.args().required<std::vector<RgbaByte>>("rgba");
        auto image = std::make_shared<Image>();
        image->width = call.args().required<std::uint32_t>("width");
        image->height = call.args().required<std::uint32_t>("height");
        image->rgba.reserve(bytes.size());
        for (const auto& b : bytes) image->rgba.push_back(b.value);
        // The table is checked only after every argument has been read, so a missing argument
        // fails first; without a table the image just built is dropped.
        if (!call.caller().resources) throw ipc::CommandFailure("no resource table");
        return ipc::answer_json(call.caller().resources->add(image, ipc::ResourceKind::image));
      }};
  set.commands["rgba"] = {ipc::Execution::sync,
                          [](ipc::CommandContext& call) -> std::optional<ipc::CommandAnswer> {
                            return ipc::answer_json(image_of(call)->rgba);
                          }};
  set.commands["size"] = {
      ipc::Execution::sync, [](ipc::CommandContext& call) -> std::optional<ipc::CommandAnswer> {
        const auto image = image_of(call);
        return ipc::answer_json({{"width", image->width}, {"height", image->height}});
      }};
  set.commands["from_bytes"] = {ipc::Execution::sync,
                                [](ipc::CommandContext&) -> std::optional<ipc::CommandAnswer> {
                                  return ipc::answer_failure(unsupported("from_bytes"));
                                }};
  set.commands["from_path"] = {ipc::Execution::sync,
                               [](ipc::CommandContext&) -> std::optional<ipc::CommandAnswer> {
                                 return ipc::answer_failure(unsupported("from_path"));
                               }};
  return set;
}

}  // namespace orvel::sets::image
