// The JSON-RPC records: the two forms of a request with their field errors (the texts a
// client receives inside "Parse-Fehler: ..."), and the writer's member order.
#include "mcp/jsonrpc.h"
#include "tests/support/result_matchers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvo::mcp {
namespace {

struct ParsedCase {
  std::string input;
  std::string jsonrpc;
  // Stays nullopt both for a missing id and for a null one; the two cannot be told apart after
  // parsing.
  std::optional<Json> id;
  std::string method;
  // Null when the request carries no params.
  Json params;
};

TEST(ParseJsonRpcRequestTest, ObjectAndArrayForms) {
  // In the array form the position decides: jsonrpc, id, method, params. Three elements are
  // enough, and params is then null, but the id cannot be left out and has to be written as null.
  const std::vector<ParsedCase> cases = {
      {R"({"jsonrpc":"2.0","id":1,"method":"ping"})", "2.0", Json(1), "ping", nullptr},
      {R"( {"method":"m","params":{"b":[1],"a":null},"id":"x/1","jsonrpc":"2.0"} )", "2.0", Json("x/1"), "m",
       Json{{"a", nullptr}, {"b", {1}}}},
      // A null id is no id; any other id is kept as it came.
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", "2.0", std::nullopt, "ping", nullptr},
      {R"({"jsonrpc":"2.0","id":{"k":[1.5]},"method":"ping"})", "2.0", Json{{"k", {1.5}}}, "ping", nullptr},
      // Unknown members are skipped whatever they hold, however deep.
      {R"({"jsonrpc":"1.0","foo":{"a":[1,{"b":"\uDC00"}]},"method":"ping"})", "1.0", std::nullopt, "ping", nullptr},
      {R"({"jsonrpc":"2.0","method":"x","deep":)" + std::string(200, '[') + std::string(200, ']') + "}", "2.0",
       std::nullopt, "x", nullptr},
      // Names are compared after their escapes are read.
      {R"({"jsonrpc":"2.0","\u006dethod":"ping"})", "2.0", std::nullopt, "ping", nullptr},
      {R"(["2.0",7,"ping"])", "2.0", Json(7), "ping", nullptr},
      {R"(["2.0",null,"ping",[1]])", "2.0", std::nullopt, "ping", Json::array({1})},
  };
  // The version text is handed on as it came: the "1.0" row parses without error, so a caller that
  // insists on "2.0" has to check it.
  for (const auto& c : cases) {
    auto parsed = parse_jsonrpc_request(c.input);
    ASSERT_OK(parsed) << c.input;
    EXPECT_EQ(parsed->jsonrpc, c.jsonrpc) << c.input;
    EXPECT_EQ(parsed->id, c.id) << c.input;
    EXPECT_EQ(parsed->method, c.method) << c.input;
    EXPECT_EQ(parsed->params, c.params) << c.input;
  }
}

struct ErrorCase {
  std::string input;
  std::string error;
};

TEST(ParseJsonRpcRequestTest, ErrorTexts) {
  // Columns count bytes from 1. In {"method":"ping"} the missing field is noticed at the closing
  // brace, byte 17. A wrong scalar is reported at its last byte, so the 5 after {"jsonrpc": gives
  // 12, while a wrong array or object is reported one byte before its bracket, 26 for a bracket at
  // 27. The same stray comma reads differently inside params and inside an unknown member, since
  // the latter is skipped and not built.
  const std::vector<ErrorCase> cases = {
      {"{}", "missing field `jsonrpc` at line 1 column 2"},
      {R"({"method":"ping"})", "missing field `jsonrpc` at line 1 column 17"},
      {R"({"jsonrpc":"2.0","id":1})", "missing field `method` at line 1 column 24"},
      {R"({"jsonrpc":"2.0","method":"a","method":"b"})", "duplicate field `method` at line 1 column 38"},
      // A null id still counts as given.
      {R"({"jsonrpc":"2.0","id":null,"id":3,"method":"x"})", "duplicate field `id` at line 1 column 31"},
      {R"({"jsonrpc":5,"method":"x"})", "invalid type: integer `5`, expected a string at line 1 column 12"},
      {R"({"jsonrpc":"2.0","method":-1.0})", "invalid type: floating point `-1.0`, expected a string at line 1 column 30"},
      {R"({"jsonrpc":"2.0","method":null})", "invalid type: null, expected a string at line 1 column 30"},
      {R"({"jsonrpc":"2.0","method":false})", "invalid type: boolean `false`, expected a string at line 1 column 31"},
      {R"({"jsonrpc":"2.0","method":["x"]})", "invalid type: sequence, expected a string at line 1 column 26"},
      {R"({"jsonrpc":"2.0","method":{}})", "invalid type: map, expected a string at line 1 column 26"},
      {R"({"jsonrpc":"2.0","method":"x","params":[1,]})", "trailing comma at line 1 column 43"},
      {R"({"jsonrpc":"2.0","method":"x","foo":[1,]})", "expected value at line 1 column 40"},
      {R"({"jsonrpc":"2.0","method":"x",})", "trailing comma at line 1 column 31"},
      {R"({"jsonrpc":"2.0","method":"x")", "EOF while parsing an object at line 1 column 29"},
      {"[]", "invalid length 0, expected struct JsonRpcRequest with 4 elements at line 1 column 2"},
      {R"(["2.0"])", "invalid length 1, expected struct JsonRpcRequest with 4 elements at line 1 column 7"},
      {R"(["2.0",1])", "invalid length 2, expected struct JsonRpcRequest with 4 elements at line 1 column 9"},
      {R"(["2.0",1,"ping",{},5])", "trailing characters at line 1 column 20"},
      {R"(["2.0",1,"ping",{},])", "trailing comma at line 1 column 20"},
      {R"("ping")", "invalid type: string \"ping\", expected struct JsonRpcRequest at line 1 column 6"},
      {"42", "invalid type: integer `42`, expected struct JsonRpcRequest at line 1 column 2"},
      {"null", "invalid type: null, expected struct JsonRpcRequest at line 1 column 4"},
      {"true", "invalid type: boolean `true`, expected struct JsonRpcRequest at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"jsonrpc":"2.0","method":"x"}{})", "trailing characters at line 1 column 31"},
      {"{\"jsonrpc\":\"2.0\",\"method\":\"\xC3\"}", "invalid UTF-8 at line 1 column 28"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_jsonrpc_request(c.input);
    ASSERT_FALSE(parsed.ok()) << c.input;
    EXPECT_EQ(parsed.error(), c.error) << c.input;
  }
}

// The request object takes one level, so 126 arrays reach depth 127 and pass, and one more is
// refused. The limit concerns values that are built: the 200 levels inside an unknown member in
// the table above are accepted.
TEST(ParseJsonRpcRequestTest, NestingCountsTheRequestAsFirstLevel) {
  const std::string head = R"({"jsonrpc":"2.0","method":"x","params":)";
  EXPECT_OK(parse_jsonrpc_request(head + std::string(126, '[') + std::string(126, ']') + "}"));
  auto too_deep = parse_jsonrpc_request(head + std::string(127, '[') + std::string(127, ']') + "}");
  ASSERT_FALSE(too_deep.ok());
  // The error points at the bracket that goes too deep. The head has 39 bytes, so the 127th
  // bracket stands in column 166.
  EXPECT_EQ(too_deep.error(), "recursion limit exceeded at line 1 column " + std::to_string(head.size() + 127));
}

TEST(ParseJsonRpcRequestTest, ValuesPerRequestAreLimited) {
  // params itself is one value, so an array of kMaxRequestValues - 1 elements fills the
  // limit; values of unknown members are skipped, not built, and do not count.
  auto request = [](size_t elements, const std::string& element) {
    std::string text = R"({"jsonrpc":"2.0","method":"x","other":[)";
    // Puts more than three times the limit into a member that is skipped. If those values were
    // counted, even the request meant to fit would fail.
    for (size_t i = 0; i < 3 * kMaxRequestValues; ++i) text += "[],";
    text += R"([]],"params":[)";
    // The comma goes before each element but the first, because a trailing one would be an error
    // of its own and hide the limit.
    for (size_t i = 0; i < elements; ++i) text += (i ? "," : "") + element;
    return text + "]}";
  };
  // Arrays, numbers and objects are each tried, so that no kind of value escapes the count.
  for (const std::string element : {"[]", "0", "{}"}) {
    // 999999 elements plus params itself make 1000000, exactly the limit.
    auto fits = parse_jsonrpc_request(request(kMaxRequestValues - 1, element));
    ASSERT_OK(fits) << element;
    EXPECT_EQ(fits->params.size(), kMaxRequestValues - 1);
    // One element more makes 1000001 values.
    auto over = parse_jsonrpc_request(request(kMaxRequestValues, element));
    ASSERT_FALSE(over.ok()) << element;
    // The column depends on how long the element is, so the comparison stops before it.
    EXPECT_TRUE(over.error().starts_with("too many values (more than 1000000) at line 1 column ")) << over.error();
  }
}

TEST(SerializeJsonRpcResponseTest, DeclaredOrderOutsideAndByteOrderInside) {
  // The id holds a quote, a slash and a two-byte character: just the quote is escaped in the
  // output. Members inside the result come out sorted, although "b" and "d" are given first, and
  // 2.0 keeps its fraction.
  JsonRpcResponse with_result = result_response(Json("a\"/\xC3\xA9"), Json{{"b", 1}, {"a", {{"d", 2.0}, {"c", nullptr}}}});
  EXPECT_EQ(*serialize_jsonrpc_response(with_result),
            "{\"jsonrpc\":\"2.0\",\"id\":\"a\\\"/\xC3\xA9\",\"result\":{\"a\":{\"c\":null,\"d\":2.0},\"b\":1}}");

  // Without an id the member is left out, not written as null. The line end in the message appears
  // as an escape, so the response stays on one line.
  EXPECT_EQ(*serialize_jsonrpc_response(error_response(std::nullopt, RpcCode::kParseError, "Parse-Fehler: \"x\"\n")),
            R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse-Fehler: \"x\"\n"}})");

  // The writer enforces nothing: every member that is set is written, in declared order.
  JsonRpcResponse everything = error_response(Json(7), RpcCode::kInternalError, "m");
  everything.result = Json::object();
  // Following the pointer relies on error_response having set the error. The data comes after the
  // message, with its own members sorted.
  everything.error->data = Json{{"z", 1}, {"y", Json::array()}};
  EXPECT_EQ(*serialize_jsonrpc_response(everything),
            R"({"jsonrpc":"2.0","id":7,"result":{},"error":{"code":-32603,"message":"m","data":{"y":[],"z":1}}})");

  // A default record already carries the version; id, result and error are unset and therefore
  // absent.
  JsonRpcResponse bare;
  EXPECT_EQ(*serialize_jsonrpc_response(bare), R"({"jsonrpc":"2.0"})");
}

}  // namespace
}  // namespace tarvo::mcp
