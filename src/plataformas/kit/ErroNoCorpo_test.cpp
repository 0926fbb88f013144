// Each platform's own reader of an error in the body of a reply it answered with success:
// one row per reply body, with a text the error must name, or none when it is no error.
// Acceptances carry messages too: a message alone is an error only where it is the
// platform's own error shape (Magento).
#include <gtest/gtest.h>

#include <memory>

#include "integracao/JsonNode.h"
#include "plataformas/adsomos/TADSomos.h"
#include "plataformas/bling/TBling.h"
#include "plataformas/flexy/TFlexy.h"
#include "plataformas/ideris/TIderis.h"
#include "plataformas/inovasse/TInovasse.h"
#include "plataformas/lojaintegrada/TLojaIntegrada.h"
#include "plataformas/magazord/TMagazord.h"
#include "plataformas/magento2/TMagentoQel.h"
#include "plataformas/magento2/TMagentoREST.h"
#include "plataformas/mercos/TMercos.h"
#include "plataformas/neomode/TNeomode.h"
#include "plataformas/nuvemshop/TNuvemShop.h"
#include "plataformas/qcommerce/TQCommerce.h"
#include "plataformas/shopify/TShopify.h"
#include "plataformas/tray/TTray.h"
#include "plataformas/traycorp/TTrayCorp.h"
#include "plataformas/varejoonline/TVarejoOnline.h"
#include "plataformas/vtex/TVTex.h"
#include "plataformas/woocommerce/TWooCommerce.h"

namespace {

using Fabrica = std::unique_ptr<plataformas::ConectorRest> (*)();

// Has the signature Fabrica points to, so each row names its connector class as &Novo<TVTex>. The
// test builds a fresh, default-constructed connector for that row alone, so no connector state
// carries from one row to the next.
template <class C>
std::unique_ptr<plataformas::ConectorRest> Novo() {
  return std::make_unique<C>();
}

// One row of kCasos: the connector class that reads the body and what it must conclude. The rows
// pin rules that differ per platform. Bling's code 14 and VarejoOnline's codigoMensagem 0 are no
// error, while codigoMensagem 3 or "x" is one. Inovasse needs a status key, so {"message":"ok"}
// must give an error naming "status". A bare JSON scalar, such as true for TrayCorp or "9001" for
// MagentoQel, is an acceptance.
struct Caso {
  // Printed with every failure message so the failing row can be found; several rows share each
  // name.
  const char* plataforma;
  Fabrica conector;
  // Raw reply text, parsed per row by Raiz; it may be empty or not JSON at all, as in the VTex and
  // Mercos "" rows and the Inovasse "<html>" row.
  const char* corpo;
  const char* erro;  // a text the error names; nullptr: the body is no error
};

// clang-format off
const Caso kCasos[] = {
    // VTEX: SKU, stock, price, product and invoice replies answered 200 {"error": ...}.
    {"VTex", &Novo<TVTex>, R"({"error":{"code":"1","message":"Invoice already exists"}})", "Invoice already exists"},
    {"VTex", &Novo<TVTex>, R"({"error":"SKU not found"})", "SKU not found"},
    {"VTex", &Novo<TVTex>, R"({"Id":40005,"ProductId":502})", nullptr},
    {"VTex", &Novo<TVTex>, R"({"date":"2024-03-05","orderId":"1002-01","receipt":"38d3"})", nullptr},
    {"VTex", &Novo<TVTex>, "", nullptr},
    {"VTex", &Novo<TVTex>, R"({"message":"Stock updated"})", nullptr},
    // Inovasse: the error answer carries its code, as an object or inside the order list;
    // a send's answer names "status (anywhere in its text), no refused row, no error status.
    {"Inovasse", &Novo<TInovasse>, R"({"code":401,"status":"error"})", "401"},
    {"Inovasse", &Novo<TInovasse>, R"([{"code":401,"message":"token inválido"}])", "token inválido"},
    {"Inovasse", &Novo<TInovasse>, R"({"status":"erro","Ref.":"1001-001-P"})", "1001-001-P"},
    {"Inovasse", &Novo<TInovasse>, R"({"status":"ok","itens":[{"Ref.":"1001-001-P"}]})", "1001-001-P"},
    {"Inovasse", &Novo<TInovasse>, R"({"status":"error"})", "error"},
    {"Inovasse", &Novo<TInovasse>, R"({"status":"ok","mensagem":"Erro"})", nullptr},
    {"Inovasse", &Novo<TInovasse>, R"({"message":"ok"})", "status"},
    {"Inovasse", &Novo<TInovasse>, "<html>", "JSON"},
    {"Inovasse", &Novo<TInovasse>, R"({"status":"ok"})", nullptr},
    {"Inovasse", &Novo<TInovasse>, R"({"status_estoque":"atualizado","message":"Estoque atualizado"})", nullptr},
    {"Inovasse", &Novo<TInovasse>, R"({"resultado":{"status":"ok"}})", nullptr},
    {"Inovasse", &Novo<TInovasse>, R"([{"number":"5001","customer":{}}])", nullptr},
    {"Inovasse", &Novo<TInovasse>, "[]", nullptr},
    // Bling: "erros" under "retorno", but "nothing matched" (14) is no error.
    {"Bling", &Novo<TBling>, R"({"retorno":{"erros":[{"erro":{"cod":30,"msg":"Deposito invalido"}}]}})", "Deposito invalido"},
    {"Bling", &Novo<TBling>, R"({"retorno":{"erros":{"erro":{"cod":3,"msg":"API Key invalida"}}}})", "API Key invalida"},
    {"Bling", &Novo<TBling>, R"({"retorno":{"erros":[{"erro":{"cod":14,"msg":"A informacao desejada nao foi encontrada"}}]}})", nullptr},
    {"Bling", &Novo<TBling>, R"({"retorno":{"estoques":[{"estoque":{"codigo":"40001"}}]}})", nullptr},
    {"Bling", &Novo<TBling>, R"({"retorno":{"mensagem":"Estoque atualizado"}})", nullptr},
    {"Shopify", &Novo<TShopify>, R"({"errors":{"price":["must be greater than or equal to 0"]}})", "must be greater"},
    {"Shopify", &Novo<TShopify>, R"({"errors":"[API] Invalid API key or access token"})", "Invalid API key"},
    {"Shopify", &Novo<TShopify>, R"({"variant":{"id":40005,"inventory_item_id":50009}})", nullptr},
    {"Shopify", &Novo<TShopify>, R"({"message":"Inventory level updated"})", nullptr},
    {"WooCommerce", &Novo<TWooCommerce>, R"({"code":"woocommerce_rest_cannot_view","message":"Desculpe.","data":{"status":401}})", "Desculpe."},
    {"WooCommerce", &Novo<TWooCommerce>, R"({"id":40009,"name":"Camiseta","sku":"1001-001-P"})", nullptr},
    {"WooCommerce", &Novo<TWooCommerce>, R"({"id":40009,"message":"Produto atualizado"})", nullptr},
    {"LojaIntegrada", &Novo<TLojaIntegrada>, R"({"error":"Chave de aplicação inválida."})", "Chave de aplicação"},
    {"LojaIntegrada", &Novo<TLojaIntegrada>, R"({"id":30009,"sku":"1001"})", nullptr},
    {"LojaIntegrada", &Novo<TLojaIntegrada>, R"({"mensagem":"Estoque atualizado"})", nullptr},
    {"MagentoREST", &Novo<TMagentoREST>, R"({"message":"The consumer isn't authorized.","parameters":[]})", "consumer isn't authorized"},
    {"MagentoREST", &Novo<TMagentoREST>, R"({"id":9001,"sku":"1001-001-P"})", nullptr},
    {"MagentoQel", &Novo<TMagentoQel>, R"({"message":"O SKU informado é inválido."})", "SKU informado"},
    {"MagentoQel", &Novo<TMagentoQel>, "\"9001\"", nullptr},
    {"Mercos", &Novo<TMercos>, R"({"erros":[{"campo":"codigo","mensagem":"Código já cadastrado"}]})", "Código já cadastrado"},
    {"Mercos", &Novo<TMercos>, R"({"erro":"Token inválido"})", "Token inválido"},
    {"Mercos", &Novo<TMercos>, "", nullptr},
    {"Mercos", &Novo<TMercos>, R"({"mensagem":"Pedido atualizado"})", nullptr},
    {"Flexy", &Novo<TFlexy>, R"({"error":"Token inválido"})", "Token inválido"},
    {"Flexy", &Novo<TFlexy>, "{}", nullptr},
    {"Flexy", &Novo<TFlexy>, R"({"message":"Produto atualizado"})", nullptr},
    {"QCommerce", &Novo<TQCommerce>, R"({"error":"invalid_token","error_description":"O token expirou."})", "O token expirou."},
    {"QCommerce", &Novo<TQCommerce>, R"({"id":501,"_links":{}})", nullptr},
    {"QCommerce", &Novo<TQCommerce>, R"({"message":"Status atualizado"})", nullptr},
    {"Tray", &Novo<TTray>, R"({"message":"Bad Request","causes":["Preço inválido"],"code":400})", "Preço inválido"},
    {"Tray", &Novo<TTray>, R"({"message":"Created","id":"40009","code":201})", nullptr},
    // Tray Corp and Ideris: the shared error shape; a message alone is an acceptance.
    {"TrayCorp", &Novo<TTrayCorp>, R"({"errors":["SKU invalido"]})", "SKU invalido"},
    {"TrayCorp", &Novo<TTrayCorp>, R"({"error":"Authorization has been denied"})", "Authorization"},
    {"TrayCorp", &Novo<TTrayCorp>, R"({"erros":[{"mensagem":"Peso obrigatorio"}]})", "Peso obrigatorio"},
    {"TrayCorp", &Novo<TTrayCorp>, R"({"status":"erro","mensagem":"SKU invalido"})", "SKU invalido"},
    {"TrayCorp", &Novo<TTrayCorp>, R"({"code":"ERROR"})", "ERROR"},
    {"TrayCorp", &Novo<TTrayCorp>, "true", nullptr},
    {"TrayCorp", &Novo<TTrayCorp>, R"({"produtoVarianteId":9001,"message":"ok"})", nullptr},
    {"TrayCorp", &Novo<TTrayCorp>, R"({"message":"Pedido atualizado com sucesso"})", nullptr},
    {"TrayCorp", &Novo<TTrayCorp>, R"({"mensagem":"Produto atualizado"})", nullptr},
    {"TrayCorp", &Novo<TTrayCorp>, R"({"Message":"ok","errors":[]})", nullptr},
    {"TrayCorp", &Novo<TTrayCorp>, R"({"status":"ok","message":"Estoque atualizado"})", nullptr},
    {"Ideris", &Novo<TIderis>, R"({"errors":["SKU inexistente"],"result":null})", "SKU inexistente"},
    {"Ideris", &Novo<TIderis>, R"({"error":"Token expirado"})", "Token expirado"},
    {"Ideris", &Novo<TIderis>, R"({"status":"error","message":"SKU inexistente"})", "SKU inexistente"},
    {"Ideris", &Novo<TIderis>, R"({"result":"ok","message":"Atualizado"})", nullptr},
    {"Ideris", &Novo<TIderis>, R"({"message":"Estoque atualizado"})", nullptr},
    {"Ideris", &Novo<TIderis>, R"({"message":"Estoque atualizado","result":null,"error":false})", nullptr},
    {"Neomode", &Novo<TNeomode>, R"({"errors":[{"message":"Seller not found"}]})", "Seller not found"},
    {"Neomode", &Novo<TNeomode>, R"({"error":"invalid_client","error_description":"x"})", "invalid_client"},
    {"Neomode", &Novo<TNeomode>, R"([{"id":"7101"}])", nullptr},
    {"Neomode", &Novo<TNeomode>, R"({"message":"Stock updated"})", nullptr},
    {"Adsomos", &Novo<TADSomos>, R"({"error":"Token invalido"})", "Token invalido"},
    {"Adsomos", &Novo<TADSomos>, R"({"product_id":56,"message":"Produto criado"})", nullptr},
    {"Magazord", &Novo<TMagazord>, R"({"status":"error","message":"Produto inexistente"})", "Produto inexistente"},
    {"Magazord", &Novo<TMagazord>, R"({"status":"ok"})", nullptr},
    {"Magazord", &Novo<TMagazord>, R"({"status":"success","message":"Estoque atualizado"})", nullptr},
    {"NuvemShop", &Novo<TNuvemShop>, R"({"code":401,"message":"Unauthorized","description":"Invalid access token"})", "Invalid access token"},
    {"NuvemShop", &Novo<TNuvemShop>, R"({"id":777,"variants":[{"id":1}]})", nullptr},
    {"NuvemShop", &Novo<TNuvemShop>, R"({"message":"Stock updated"})", nullptr},
    {"VarejoOnline", &Novo<TVarejoOnline>, R"({"codigoMensagem":3,"mensagem":"NCM inválido"})", "NCM inválido"},
    {"VarejoOnline", &Novo<TVarejoOnline>, R"({"codigoMensagem":"x"})", "x"},
    {"VarejoOnline", &Novo<TVarejoOnline>, R"({"codigoMensagem":0,"idRecurso":40009})", nullptr},
    {"VarejoOnline", &Novo<TVarejoOnline>, R"({"codigoMensagem":0,"mensagem":"Produto alterado com sucesso"})", nullptr},
    {"VarejoOnline", &Novo<TVarejoOnline>, R"({"numeroPedidoCompra":"31"})", nullptr},
};
// clang-format on

integracao::JsonNode Raiz(const std::string& corpo,
                          std::shared_ptr<const integracao::JsonDocument>& documento) {
  // Any std::exception from parsing or from Root is caught and turned into a nil node, leaving
  // documento empty. The connector's own reader then decides what an unreadable body means: the
  // Inovasse "<html>" row must report an error naming JSON, and the VTex empty body none.
  try {
    // Stored through the reference so the caller keeps the parsed document held while ErroNoCorpo
    // reads the node taken from it, after Raiz has returned.
    documento = integracao::JsonDocument::Parse(corpo);
    return documento->Root();
  } catch (const std::exception&) {
    return {};  // no JSON
  }
}

// Walks all rows in one test. An EXPECT failure lets the loop go on, but a missing error on an
// error row ends the test at the ASSERT and skips the rows after it.
TEST(ErroNoCorpo, EachPlatformTellsItsErrorFromAnAcceptance) {
  for (const Caso& c : kCasos) {
    // Declared inside the loop so each row's parsed document lives until its own check is done and
    // is released before the next row is parsed.
    std::shared_ptr<const integracao::JsonDocument> documento;
    // The connector from c.conector() is a temporary that lives only for this full expression,
    // which is enough since only the returned optional string is kept.
    const std::optional<std::string> erro = c.conector()->ErroNoCorpo(Raiz(c.corpo, documento));
    if (c.erro == nullptr) {
      // For a row that is no error, value_or("") prints whatever error text the connector
      // produced, or nothing.
      EXPECT_FALSE(erro) << c.plataforma << " " << c.corpo << ": " << erro.value_or("");
    } else {
      // ASSERT rather than EXPECT because the next line dereferences erro; with EXPECT an empty
      // optional would go on to be dereferenced.
      ASSERT_TRUE(erro) << c.plataforma << " " << c.corpo;
      // The expected text only has to appear somewhere in the error, e.g. "401" within the text
      // built from {"code":401,"status":"error"}, so connectors may add their own wording around
      // it.
      EXPECT_NE(erro->find(c.erro), std::string::npos) << c.plataforma << ": " << *erro;
    }
  }
}

}  // namespace
