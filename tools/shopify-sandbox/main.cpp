// A sandbox Shopify store on 127.0.0.1: two pages of sample orders, their payments, one
// location, and accepting answers to the catalogue and tracking requests. Prints its base
// address on the first line of its output and serves until SIGTERM or SIGINT.
//
//   jov-shopify-sandbox FIXTURES_DIR USER PASSWORD
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "fakes/FakePlatformServer.h"

namespace {

// Path prefix shared by every route and appended to the printed base address, so clients build
// their requests under the same prefix.
const std::string kApi = "/admin/api/2024-01";

// Reads the whole fixture file as bytes; an unopenable file throws, which main reports before
// exiting with status 1.
std::string Le(const std::string& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + arquivo);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Rotas(fakes::FakePlatformServer& loja, const std::string& pasta) {
  const std::string base = loja.BaseUrl() + kApi;
  // The first GET returns page 1 with a rel="next" Link to page_info=p2, and the second returns
  // page 2 linking back. The route key is only the path, but the Link URLs carry the full base
  // address.
  loja.OnSequence("GET", kApi + "/orders.json",
                  {fakes::CannedReply(200, Le(pasta + "/orders_page1.json"))
                       .WithHeader("Link", "<" + base + "/orders.json?limit=50&page_info=p2>; rel=\"next\""),
                   fakes::CannedReply(200, Le(pasta + "/orders_page2.json"))
                       .WithHeader("Link", "<" + base + "/orders.json?limit=50&page_info=p1>; rel=\"previous\"")});
  loja.On("GET", kApi + "/locations.json", {200, Le(pasta + "/locations.json")});
  loja.On("GET", kApi + "/orders/{id}/transactions.json", {200, Le(pasta + "/transactions.json")});
  // Every order answer lists fulfillment id 1, so a client can follow it with the fulfillment PUT
  // below.
  loja.On("GET", kApi + "/orders/{id}.json", {200, R"({"order":{"fulfillments":[{"id":1}]}})"});
  loja.On("PUT", kApi + "/orders/{id}/fulfillments/{f}.json", {200, R"({"fulfillment":{}})"});
  loja.On("POST", kApi + "/products.json", {201, R"({"product":{"id":30001,"variants":[]}})"});
  loja.On("PUT", kApi + "/products/{id}.json", {200, R"({"product":{"id":30001}})"});
  loja.On("POST", kApi + "/products/{id}/variants.json",
          {201, R"({"variant":{"id":40009,"inventory_item_id":50009}})"});
  loja.On("PUT", kApi + "/variants/{id}.json", {200, R"({"variant":{"inventory_item_id":50009}})"});
  loja.On("GET", kApi + "/variants/{id}.json", {200, R"({"variant":{"product_id":30001}})"});
  loja.On("POST", kApi + "/inventory_levels/set.json", {200, R"({"inventory_level":{}})"});
}

}  // namespace

int main(int argc, char** argv) {
  // Status 2 marks a usage error; status 1 marks a startup failure.
  if (argc != 4) {
    std::cerr << "usage: jov-shopify-sandbox FIXTURES_DIR USER PASSWORD\n";
    return 2;
  }
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGTERM);
  sigaddset(&sinais, SIGINT);
  // Threads created later inherit this mask, so SIGTERM or SIGINT reaches sigwait below instead of
  // killing the process.
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);  // before the server thread starts
  try {
    fakes::FakePlatformServer loja;
    loja.ExpectBasic(argv[2], argv[3]);
    Rotas(loja, argv[1]);
    // endl flushes, so a parent reading the pipe gets the address at once.
    std::cout << loja.BaseUrl() << kApi << std::endl;
    int sinal = 0;
    // Blocks until a signal arrives; the server is destroyed when the try block ends.
    sigwait(&sinais, &sinal);
    std::cerr << "sandbox store: " << loja.RequestCount() << " requests served\n";
  } catch (const std::exception& e) {
    std::cerr << "sandbox store: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
