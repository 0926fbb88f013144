#pragma once
// The Nuvemshop connector: the store's categories (for the catalogue), its orders page by
// page with each order's customer into the ERP, and the catalogue out: one store product
// per ERP code with a variant per colour and size, carrying price, stock and barcode.
// Every path starts with the store's id; the access token travels in the header the
// platform documents and never in a text.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "integracao/TListaObjetos.h"
#include "plataformas/kit/ConectorRest.h"

namespace db {
class TJovQuery;
}
namespace plataformas {
class ExportaProdutos;
}  // namespace plataformas

class TNuvemShop : public plataformas::ConectorRest {
 public:
  // Category names (accents folded, upper case) to store ids, in the store's order.
  using ListaIds = TListaObjetos<TStrObj>;

  TNuvemShop();
  ~TNuvemShop() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool EnviaProdutos() override;

  std::string ChavePedido(const integracao::JsonNode& pedido) const override;
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

  // The catalogue export's statement.
  void MontaSQLProdutos(db::TJovQuery& query, const std::string& colecaoPedido) const;

  plataformas::ConfiguracaoRest Rest() const;
  // A path under the store: the store id, then `resto` ("/orders").
  plataformas::Recurso Caminho(const std::string& resto) const;

  ListaIds FLstCategorias;

 private:
  struct Exportacao;

  bool BuscaCategorias(ListaIds& lista);

  // Orders.
  void LeCliente(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  integracao::JsonNode BuscaClienteAPI(const std::string& id);
  void LeItens(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  bool BuscaProdutoERP(const std::string& variante, std::string& codigo, std::string& cor,
                       std::string& tam);

  // Catalogue.
  void EnviaLinha(db::TJovQuery& q, Exportacao& e);
  void NovoProduto(db::TJovQuery& q, Exportacao& e);
  void EnviaVariacao(db::TJovQuery& q, Exportacao& e, const std::string& md5,
                     const std::string& sku, double estoque);
  void EnviaProdutoPrincipal(Exportacao& e, bool atualiza);
  std::string BuscaProdutoPrincipal(const std::string& variante);
  void ExcluiVariacao(const std::string& produto, const std::string& variante);
  net::Json Categorias(const Exportacao& e) const;

  std::vector<plataformas::ItemLido> FPedidosLidos;
  // The session of the operation running (the order import, the catalogue export).
  std::unique_ptr<plataformas::SessaoRest> sessao_;
};
