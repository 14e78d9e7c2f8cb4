/*
 * Turns requests on the API and operator paths into store calls and JSON or text answers. A
 * handler checks its input first and leaves at the first fault, so each path through it responds
 * once. Submitting a game is the one that may finish later: it hands the body to the verifier and
 * goes on in a callback that shares ownership of the services. Faults in a request get a 4xx
 * status, while a busy verifier or a store that reports failure gets 503 with Retry-After.
 */
#include "server/api.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace ormen::world {
namespace {

using Json = nlohmann::json;

HttpResponse JsonResponse(int status, const Json& value) {
  // A text that is not UTF-8 (a reason quoting a broken replay) is mended,
  // never refused: the answer is always JSON.
  return TextResponse(status, value.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n",
                      "application/json; charset=utf-8");
}

HttpResponse Unavailable(const std::string& message, int retry_after) {
  HttpResponse response = ErrorResponse(503, message);
  response.Set("Retry-After", std::to_string(retry_after));
  return response;
}

// Holds no rank, because its users get that differently: ReadTable counts it from the offset, the
// entry route asks the store.
Json EntryJson(const Entry& entry) {
  return Json{{"id", entry.id},
              {"name", entry.name},
              {"score", entry.score},
              {"stage", entry.stage},
              {"frames", entry.frames},
              {"date", entry.date},
              {"table", TableName(entry.difficulty)},
              {"language", entry.language}};
}

// A whole number of at most `digits` digits, nothing else.
std::optional<std::int64_t> Number(const std::string& text, std::size_t digits) {
  if (text.empty() || text.size() > digits ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  // The callers allow 6, 9 or 18 digits, all below the std::int64_t limit of about 9.2e18, so
  // stoll cannot throw for range.
  return std::stoll(text);
}

// Only for routes with an {id} field, since at() throws when the parameter is absent.
std::optional<std::int64_t> IdOf(const HttpRequest& request) {
  const auto id = Number(request.params.at("id"), 18);
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

// The media type of a Content-Type, lower case, without its parameters.
std::string MediaType(const std::string& content_type) {
  // Without a ';' find gives npos and substr takes the whole text. "Text/Plain ; charset=utf-8"
  // ends as "text/plain".
  std::string type = content_type.substr(0, content_type.find(';'));
  const auto first = type.find_first_not_of(" \t");
  const auto last = type.find_last_not_of(" \t");
  type = first == std::string::npos ? "" : type.substr(first, last - first + 1);
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type;
}

// The media type and the query's name are checked here, before any verification is paid for. The
// rest runs in the callback, perhaps on another thread and after this function has returned, so
// the callback captures copies and no reference to the request or to respond.
void Submit(const std::shared_ptr<const ApiServices>& services, const HttpRequest& request,
            const Respond& respond) {
  if (MediaType(request.Header("content-type")) != "text/plain")
    return respond(ErrorResponse(415, "a replay is sent as text/plain"));
  std::optional<std::string> given;
  if (const auto name = request.query.find("name"); name != request.query.end()) {
    std::string error;
    // A bad name in the query is refused even if the replay turns out to hold a name of its own.
    given = services->name_rule(name->second, error);
    if (!given) return respond(ErrorResponse(400, "the name: " + error));
  }
  // The body is copied twice, once for the verifier to take and once for the callback, which
  // stores it after the verdict.
  services->verify(request.body, [services, given, respond,
                                  body = request.body](VerifyOutcome outcome) {
    // Has to come before the verdict is read: when busy, nothing was verified and the verdict
    // means nothing.
    if (outcome.busy) return respond(Unavailable(outcome.reason, outcome.retry_after));
    const Verdict& verdict = outcome.verdict;
    if (verdict.kind != VerdictKind::kVerified)
      return respond(JsonResponse(422, Json{{"reasons", verdict.reasons}}));
    std::string name;
    // The replay's own name wins over the one in the query, which serves only when the replay has
    // none. Both pass the same name rule.
    if (!verdict.name.empty()) {
      std::string error;
      const auto kept = services->name_rule(verdict.name, error);
      if (!kept) return respond(ErrorResponse(400, "the replay's name: " + error));
      name = *kept;
    } else if (given) {
      name = *given;
    } else {
      return respond(ErrorResponse(400, "the replay holds no name: send one as ?name=NAME"));
    }
    // The difficulty, score, stage and frames are the verdict's; the request supplies only the
    // body and perhaps the name.
    NewEntry entry{
        verdict.difficulty, name, verdict.score, verdict.stage, verdict.frames, verdict.language,
        verdict.game_hash,  body};
    const AddResult added = services->store->Add(entry);
    if (added.status != StoreStatus::kOk)
      return respond(Unavailable("the table cannot be written now", 5));
    // The answer is built from the entry the store hands back, not from the one submitted, so a
    // 200, where nothing new was created, still describes the store's entry.
    const Entry& kept = added.entry;
    respond(JsonResponse(added.created ? 201 : 200, Json{{"id", kept.id},
                                                         {"rank", added.rank},
                                                         {"name", kept.name},
                                                         {"table", TableName(kept.difficulty)},
                                                         {"score", kept.score},
                                                         {"stage", kept.stage},
                                                         {"frames", kept.frames}}));
  });
}

void ReadTable(const ApiServices& services, const HttpRequest& request, const Respond& respond) {
  const auto difficulty = DifficultyOfTable(request.params.at("difficulty"));
  if (!difficulty) return respond(ErrorResponse(404, "no such table"));
  std::int64_t limit = kLargestPage;
  std::int64_t offset = 0;
  if (const auto given = request.query.find("limit"); given != request.query.end()) {
    const auto number = Number(given->second, 6);
    if (!number || *number < 1) return respond(ErrorResponse(400, "limit: a number from 1"));
    // A limit that is too large is lowered, not refused: 500 is read as 100, while 0 gets a 400
    // above.
    limit = std::min<std::int64_t>(*number, kLargestPage);
  }
  if (const auto given = request.query.find("offset"); given != request.query.end()) {
    // Nine digits keep the offset below 2^31, so the cast to int for the store loses nothing.
    const auto number = Number(given->second, 9);
    if (!number) return respond(ErrorResponse(400, "offset: a number from 0"));
    offset = *number;
  }
  // The version is read before the rows. If the table changes in between, newer rows go out under
  // an older tag and the client merely fetches again; the other order could pin old rows to the
  // new tag.
  const auto version = services.store->TableVersion(*difficulty);
  if (!version) return respond(Unavailable("the table cannot be read now", 5));
  // Difficulty 3 at version 17 with no query gives "3-17-100-0", quotes included. The limit is the
  // lowered one, so limit=500 and limit=100 share a tag.
  const std::string tag = "\"" + std::to_string(*difficulty) + "-" + std::to_string(*version) +
                          "-" + std::to_string(limit) + "-" + std::to_string(offset) + "\"";
  // Used for the 304 as well as the 200, so both carry the same tag and lifetime.
  auto cached = [&tag](HttpResponse response) {
    response.Set("ETag", tag);
    response.Set("Cache-Control", "public, max-age=5");
    return response;
  };
  const std::string wanted = request.Header("if-none-match");
  // The header may list several tags or mark one as weak with W/, so the tag is searched for
  // within it. The tag's own quotes keep it from matching inside a longer one.
  if (!wanted.empty() && (wanted == "*" || wanted.find(tag) != std::string::npos)) {
    HttpResponse response;
    response.status = 304;
    return respond(cached(std::move(response)));
  }
  StoreStatus status = StoreStatus::kOk;
  const std::vector<Entry> entries =
      services.store->Table(*difficulty, static_cast<int>(limit), static_cast<int>(offset), status);
  if (status != StoreStatus::kOk) return respond(Unavailable("the table cannot be read now", 5));
  Json list = Json::array();
  // Ranks continue from the offset: with offset 20 the first row has rank 21.
  std::int64_t rank = offset;
  for (const Entry& entry : entries) {
    Json row = EntryJson(entry);
    row["rank"] = ++rank;
    list.push_back(std::move(row));
  }
  respond(cached(JsonResponse(200, Json{{"entries", std::move(list)}})));
}

}  // namespace

// The inverse of TableName. The numbers skip 4, and a new table has to be added to both functions
// and to the list that GET /api/ answers.
std::optional<std::int16_t> DifficultyOfTable(const std::string& name) {
  if (name == "latt") return 1;
  if (name == "mellan") return 2;
  if (name == "svar") return 3;
  if (name == "extrem") return 5;
  return std::nullopt;
}

std::string TableName(std::int16_t difficulty) {
  switch (difficulty) {
    case 1:
      return "latt";
    case 2:
      return "mellan";
    case 3:
      return "svar";
    case 5:
      return "extrem";
    default:
      return "";
  }
}

void AddApiRoutes(Router& router, std::shared_ptr<const ApiServices> services) {
  // What a page asks first, to know it is served by a world table (a
  // plain file server answers 404 or a page, not this).
  router.Add("GET", "/api/", [](const HttpRequest&, Respond respond) {
    HttpResponse response =
        JsonResponse(200, Json{{"service", "ormen-server"},
                               {"tables", Json::array({"latt", "mellan", "svar", "extrem"})},
                               {"largest_page", kLargestPage}});
    response.Set("Cache-Control", "no-cache");
    respond(std::move(response));
  });
  router.Add(
      "POST", "/api/games",
      [services](const HttpRequest& request, Respond respond) {
        // Submit gets the shared pointer itself because its callback may outlive this call;
        // ReadTable is done with the services when it returns, so a reference is enough there.
        Submit(services, request, respond);
      },
      true);
  router.Add("GET", "/api/tables/{difficulty}",
             [services](const HttpRequest& request, Respond respond) {
               ReadTable(*services, request, respond);
             });
  router.Add("GET", "/api/games/{id}", [services](const HttpRequest& request, Respond respond) {
    const auto id = IdOf(request);
    if (!id) return respond(ErrorResponse(400, "a game's id is a number from 1"));
    const auto entry = services->store->Find(*id);
    // A hidden game answers exactly like an unknown id.
    if (!entry || entry->hidden) return respond(ErrorResponse(404, "no such game"));
    const auto replay = services->store->ReplayOf(*id);
    if (!replay) return respond(ErrorResponse(404, "no such game"));
    HttpResponse response = TextResponse(200, *replay);
    response.Set("Cache-Control", "public, max-age=3600");
    respond(std::move(response));
  });
  router.Add(
      "GET", "/api/games/{id}/entry", [services](const HttpRequest& request, Respond respond) {
        const auto id = IdOf(request);
        if (!id) return respond(ErrorResponse(400, "a game's id is a number from 1"));
        const auto entry = services->store->Find(*id);
        if (!entry || entry->hidden) return respond(ErrorResponse(404, "no such game"));
        respond(JsonResponse(
            200, Json{{"entry", EntryJson(*entry)}, {"rank", services->store->RankOf(*entry)}}));
      });
}

// The routes keep the bare metrics pointer, so what it points to must outlive the router. Null is
// allowed and gives an empty /metrics.
void AddOperatorRoutes(Router& router, Metrics* metrics) {
  // Asks neither the store nor the verifier, so "ok" says only that requests are being answered.
  router.Add("GET", "/healthz", [](const HttpRequest&, Respond respond) {
    HttpResponse response = TextResponse(200, "ok\n");
    response.Set("Cache-Control", "no-store");
    respond(std::move(response));
  });
  router.Add("GET", "/metrics", [metrics](const HttpRequest&, Respond respond) {
    HttpResponse response = TextResponse(200, metrics != nullptr ? metrics->Render() : "",
                                         "text/plain; version=0.0.4; charset=utf-8");
    response.Set("Cache-Control", "no-store");
    respond(std::move(response));
  });
}

}  // namespace ormen::world
