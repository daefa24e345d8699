/*
 * Exports one area to a script value and imports a list of areas from one. An export waits for the
 * area's queued edits, reads the stored copy, and leaves the conversion to the ExportedArea codec.
 * An import is validated as a whole by the ImportedAreas codec, then stored area by area, and
 * installed in the mapper only once all of them are stored. If one fails, those already stored are
 * deleted again.
 */
#include "api_ops/mapper/area_rights.hpp"
#include "api_ops/mapper/map_values.hpp"
#include "api_ops/mapper/mapper_frame.hpp"
#include "api_ops/mapper/mapper_ops.hpp"
#include "api_values/area_transfer.hpp"
#include "logging/log.hpp"
#include "mapper/area_import.hpp"
#include "mapper/mapper.hpp"
#include "ops/async_op.hpp"
#include "uuid/uuid.hpp"
#include "uuid/uuid_hash.hpp"

#include <boost/unordered/unordered_flat_set.hpp>

#include <utility>
#include <vector>

namespace tarvex_engine::api_ops::mapper {

using tarvex_core::session::runtime::SharedMapper;

/// An export's answer: written as a portable area value when its promise settles.
struct ExportedArea {
    tarvex_cloud::map::AreaWithDetails area;
};

/// The argument of an import: the areas it read, ids all distinct.
struct ImportedAreas {
    std::vector<tarvex_cloud::map::AreaWithDetails> areas;
};

} // namespace tarvex_engine::api_ops::mapper

namespace tarvex_jsrt::convert {

// Lets export_body return plain C++ data: V8 handles are created only here, when a scope is at
// hand.
template <> struct Codec<mapper_values::ExportedArea> {
    static Converted<v8::Local<v8::Value>> write(const Scope& s,
                                                 const mapper_values::ExportedArea& exported) {
        return tarvex_engine::api_values::area_export_to_v8(s, exported.area);
    }
};

// Two values of one id would silently leave one area in storage that no id names, so they
// are refused at the call like any other bad value.
template <> struct Codec<mapper_values::ImportedAreas> {
    // Stops at the first bad element and returns no partial list. If the third of three areas
    // repeats the first one's id, the call fails before anything is stored.
    static Converted<mapper_values::ImportedAreas> read(const Scope& s, v8::Local<v8::Value> v) {
        namespace transfer = tarvex_engine::api_values;
        if (!v->IsArray()) return std::unexpected(invalid_type("array", v));
        v8::Local<v8::Array> array = v.As<v8::Array>();
        mapper_values::ImportedAreas imported;
        boost::unordered_flat_set<Uuid, tarvex_platform::uuid::UuidHash> seen;
        // The length is read again on each round, because reading an element can run script code
        // that changes the array.
        for (std::uint32_t i = 0; i < array->Length(); ++i) {
            v8::Local<v8::Value> element;
            // An empty result means that script code threw, so the pending exception is passed on
            // instead of a new error.
            if (!array->Get(s.context, i).ToLocal(&element))
                return std::unexpected(pending_exception());
            auto area = transfer::area_with_details_from_v8(s, element);
            if (!area) return std::unexpected(std::move(area.error()));
            if (!transfer::area_floats_finite(*area)) {
                return std::unexpected(ConvertError{std::string(mapper_values::kExpectedFinite)});
            }
            // insert reports false in second when the id is already in the set. This has to come
            // before the move below, since it still reads the area's id.
            if (!seen.insert(area->area.id).second) {
                return std::unexpected(
                    ConvertError{"two areas to import share the id " +
                                 tarvex_platform::uuid::format_uuid(area->area.id)});
            }
            imported.areas.push_back(std::move(*area));
        }
        return imported;
    }
};

} // namespace tarvex_jsrt::convert

namespace tarvex_engine::api_ops::mapper {

namespace {

namespace jsops = tarvex_jsrt::ops;
namespace maps = tarvex_maps;
namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_engine::api_ops::mapper"};

boost::asio::awaitable<MapperResult<ExportedArea>> export_body(MapperResult<SharedMapper> mapper,
                                                               Uuid area) {
    if (!mapper) co_return std::unexpected(std::move(mapper.error()));
    const SharedAreaIndex index = loaded_area(**mapper, area);
    if (!index) co_return std::unexpected(area_not_found());
    // Only an access record that denies copying refuses the export; an area with no access record
    // passes.
    if (index->access && !index->access->can_copy)
        co_return std::unexpected(MapperApiError{MapperApiError::NotCopyable{}});
    // Storage gives its own copy of the area, which holds the edits queued before only once
    // the actor performed them. Named, not temporaries in the co_await: g++ 12 can free those
    // too early.
    auto settling = maps::mapper::mapper_settle_area(*mapper, area);
    co_await std::move(settling);
    auto reading = (*mapper)->backend()->get_area(area);
    auto stored = co_await std::move(reading);
    if (!stored) {
        co_return std::unexpected(MapperApiError{MapperApiError::Refused{
            "Failed to read map: " + tarvex_cloud::cloud_api::cloud_error_text(stored.error())}});
    }
    co_return ExportedArea{std::move(*stored)};
}

boost::asio::awaitable<MapperResult<ExportedArea>> op_tarvex_mapper_export_area(OpCall& call,
                                                                                MapId area) {
    // The read grant is checked during the call; whether this area may be copied is decided in
    // export_body.
    return export_body(checked_mapper(op_state(call), Grant::MapperRead), area.uuid);
}

// A failed import takes back what it stored, so a rejected promise leaves no stray areas.
boost::asio::awaitable<void> forget_stored(std::shared_ptr<maps::storage::MapBackend> backend,
                                           std::vector<Uuid> stored) {
    // A failed deletion is logged and the loop goes on, so one stubborn area does not keep the
    // others in storage.
    for (const Uuid& area : stored) {
        auto deleting = backend->delete_area(area);
        // Awaited apart from the `if`: g++ 12 miscompiles a co_await in an if's initialiser.
        auto deleted = co_await std::move(deleting);
        if (!deleted) {
            logging::warn(kLog, "failed to delete area {} of a failed import: {}",
                          tarvex_platform::uuid::format_uuid(area),
                          tarvex_cloud::cloud_api::cloud_error_text(deleted.error()));
        }
    }
}

boost::asio::awaitable<MapperResult<std::vector<IdPair>>>
import_body(MapperResult<SharedMapper> mapper,
            std::vector<tarvex_cloud::map::AreaWithDetails> areas) {
    if (!mapper) co_return std::unexpected(std::move(mapper.error()));
    std::vector<IdPair> ids;
    // An empty list succeeds with no ids and leaves storage alone, though the grant and mapper
    // checks still apply.
    if (areas.empty()) co_return ids;
    std::vector<tarvex_cloud::map::AreaWithDetails> prepared =
        maps::mapper::areas_prepared_for_import(std::move(areas));
    // The coroutine holds its own shared pointer, which keeps the backend alive across the awaits
    // and through the clean-up.
    const std::shared_ptr<maps::storage::MapBackend> backend = (*mapper)->backend();
    std::vector<Uuid> stored;
    for (const tarvex_cloud::map::AreaWithDetails& area : prepared) {
        auto importing = backend->import_area(area);
        auto imported = co_await std::move(importing);
        if (!imported) {
            // With A and B stored and C failing, A and B are deleted, a following D is never
            // tried, and the script gets C's error, whatever the deletions report.
            MapperApiError failed{MapperApiError::FailedToCreate{
                tarvex_cloud::cloud_api::cloud_error_text(imported.error())}};
            auto forgetting = forget_stored(backend, std::move(stored));
            co_await std::move(forgetting);
            co_return std::unexpected(std::move(failed));
        }
        // Recorded only after a success, so the clean-up list never names an area whose import
        // failed.
        stored.push_back(area.area.id);
    }
    // Runs after the last store has succeeded, so the mapper never shows part of an import. The
    // list is not moved, because the ids are read from it next.
    maps::mapper::mapper_install_areas(**mapper, prepared);
    ids.reserve(prepared.size());
    for (const tarvex_cloud::map::AreaWithDetails& area : prepared)
        ids.push_back(id_pair_of(area.area.id));
    co_return ids;
}

boost::asio::awaitable<MapperResult<std::vector<IdPair>>>
op_tarvex_mapper_import_areas(OpCall& call, ImportedAreas areas) {
    // Importing needs the write grant, unlike exporting.
    return import_body(checked_mapper(op_state(call), Grant::MapperWrite), std::move(areas.areas));
}

} // namespace

void bind_transfer_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    // The name is written out apart from the function here, so renaming the function leaves the
    // operation's name unchanged.
    replace_op(decls,
               jsops::async_op<&op_tarvex_mapper_export_area>("op_tarvex_mapper_export_area"));
    replace_op(decls,
               jsops::async_op<&op_tarvex_mapper_import_areas>("op_tarvex_mapper_import_areas"));
}

} // namespace tarvex_engine::api_ops::mapper
