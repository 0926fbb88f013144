#pragma once
// The VTEX connector: new orders with their customers and items from the order-management
// interface into the ERP, the start of handling and the invoice of invoiced orders back,
// and the catalogue (products, SKUs, stock and prices) out, with the store's categories,
// brands and warehouse looked up first.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "integracao/TListaObjetos.h"
#include "plataformas/kit/ConectorRest.h"

namespace data {
class DataSet;
}
namespace db {
class TJovQuery;
}
namespace plataformas {
class ExportaProdutos;
}

class TVTex : public plataformas::ConectorRest {
 public:
  // Names to VTEX ids, in the order the store listed them.
  using ListaIds = TListaObjetos<TStrObj>;

  TVTex();
  ~TVTex() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaProdutos() override;

  // The catalogue export's product statement.
  void MontaSQLProdutos(db::TJovQuery& query, const std::string& colecaoPedido) const;

  ListaIds FLstMarcas;       // brand name (upper case, accents folded) to VTEX id
  ListaIds FLstCategorias;   // category name (upper case, accents folded) to VTEX id
  std::string FDepositoAPI;  // the warehouse stock is written to

 private:
  // Working state of the catalogue export, kept across rows.
  struct Exportacao;

  plataformas::ConfiguracaoRest Rest() const;

  // Orders.
  bool LePaginasPedidos(plataformas::SessaoRest& sessao);
  std::shared_ptr<const integracao::JsonDocument> BuscaPedidoAPI(const std::string& id);
  std::string ChavePedido(const integracao::JsonNode& pedido) const override;

 protected:
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& entrada) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

 private:
  void LeCliente(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  void LeCabecalho(const integracao::JsonNode& pedido, const std::string& id,
                   plataformas::PedidoMapeado& p);
  void LePagamento(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  void LeItens(const integracao::JsonNode& pedido, std::vector<plataformas::LinhaCDS>& itens);
  bool BuscaProdutoERP(const std::string& sku, std::string& codigo, std::string& tam,
                       std::string& cor);
  int PaginaDe(const integracao::JsonNode& entrada) const;

  // Invoices back.
  bool AbreSQLPedidosFaturados(db::TJovQuery& query);
  void EnviaNota(plataformas::SessaoRest& sessao, db::TJovQuery& query);
  net::Json MontaNota(db::TJovQuery& pedido);
  bool IniciaManuseio(plataformas::SessaoRest& sessao, const std::string& numero,
                      const std::string& id);
  std::string ColecaoPedido() const;

  // Catalogue lookups.
  integracao::JsonNode ListaRetorno(const plataformas::SessaoRest& sessao,
                                    const plataformas::Falha& falha);
  void BuscaCategorias(ListaIds& lista);
  void LeCategorias(const integracao::JsonNode& no, ListaIds& lista, bool raiz);
  void BuscaMarcas(ListaIds& lista);
  std::string BuscaDeposito();
  static std::string BuscaIDLista(const std::string& nome, const ListaIds& lista);

  // Catalogue export.
  void ExportaLinha(plataformas::SessaoRest& sessao, db::TJovQuery& query, Exportacao& e);
  void NovoProduto(plataformas::SessaoRest& sessao, db::TJovQuery& query, Exportacao& e);
  void FechaProduto(plataformas::SessaoRest& sessao, Exportacao& e);
  // True when the store accepted it.
  bool EnviaProdutoPrincipal(plataformas::SessaoRest& sessao, Exportacao& e, bool atualiza);
  std::string IdVTex(const plataformas::SessaoRest& sessao, const Criacao& registro);
  bool GuardaIdProduto(const std::string& codigo, const std::string& id);
  void EnviaSKU(plataformas::SessaoRest& sessao, db::TJovQuery& query, Exportacao& e,
                const std::string& md5);
  // True when the store accepted it.
  bool AtualizaEstoque(plataformas::SessaoRest& sessao, const std::string& referencia,
                       const std::string& sku, double estoque);
  bool AtualizaPreco(plataformas::SessaoRest& sessao, const std::string& referencia,
                     const std::string& sku, bool comPrecoLista, double preco);
  // None when it could not be read.
  std::optional<double> BuscaPrecoLista(plataformas::SessaoRest& sessao, const std::string& sku);
  std::string BuscaProdutoPrincipal(plataformas::SessaoRest& sessao, const std::string& sku);

  std::vector<plataformas::ItemLido> FPedidosLidos;
  std::map<const net::Json*, int> FPaginaPedido;
  int FPedidosFalhos = 0;
};
