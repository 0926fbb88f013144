#include "net/SlowRequestNotice.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "fakes/FakePlatformServer.h"
#include "fakes/SilentServer.h"
#include "net/HttpError.h"
#include "net/HttpRequest.h"

namespace net {
namespace {

using std::chrono::milliseconds;

struct Notices {
  Notices() {
    SetSlowRequestNotice(milliseconds(300), [this](const std::string& m) {
      std::lock_guard lock(mutex);
      lines.push_back(m);
    });
  }
  ~Notices() { SetSlowRequestNotice(milliseconds(0), nullptr); }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex);
    return lines;
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

}  // namespace

TEST(SlowRequestNotice, AddressOnlyDropsQueryFragmentAndUserInformation) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://loja.example/api/orders.json?access_token=s3cret&page=2",
       "https://loja.example/api/orders.json"},
      {"https://user:pass@loja.example:8443/a/b#frag", "https://loja.example:8443/a/b"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://loja.example/caminho/com@arroba?x=1", "http://loja.example/caminho/com@arroba"},
  };
  for (const auto& [url, esperado] : cases) EXPECT_EQ(AddressOnly(url), esperado) << url;
}

// A store that accepts and never answers: the request waited on is named once, without its
// query (credentials travel there), while it keeps waiting.
TEST(SlowRequestNotice, ARequestWaitingLongIsNamedOnceWithoutItsQuery) {
  Notices notices;
  fakes::SilentServer silent;
  HttpClient client(silent.BaseUrl());
  client.SetTimeout(milliseconds(2500));
  HttpRequest request(client);
  request.SetMethod(HttpMethod::Get);
  request.SetResource("/admin/orders.json");
  request.AddQueryParameter("access_token", "s3cret");
  EXPECT_THROW(request.Execute(), HttpError);
  ASSERT_EQ(notices.Lines().size(), 1u);
  const std::string linha = notices.Lines()[0];
  EXPECT_TRUE(linha.starts_with("Aguardando há ")) << linha;
  EXPECT_TRUE(linha.ends_with(" s a resposta de GET " + silent.BaseUrl() + "/admin/orders.json"))
      << linha;

  // A prompt reply says nothing.
  fakes::FakePlatformServer loja;
  loja.On("GET", "/ok", {200, "{}"});
  HttpClient rapido(loja.BaseUrl());
  HttpRequest outro(rapido);
  outro.SetResource("/ok");
  outro.Execute();
  EXPECT_EQ(notices.Lines().size(), 1u);
}

}  // namespace net
