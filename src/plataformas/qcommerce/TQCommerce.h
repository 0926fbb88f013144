#pragma once
// The QCommerce connector: the B2B store's orders of stage 1 with their customers and
// items, its customers waiting for approval, the approval status and price table of the
// customers the ERP analysed and the status of invoiced orders sent back, and the product
// export (a store product per code, a variation per code and colour, its price in every
// store price table). The access token travels in the query of every request.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"

namespace db {
class TJovQuery;
}
namespace plataformas {
class ExportaProdutos;
}

class TQCommerce : public plataformas::ConectorRest {
 public:
  TQCommerce();
  ~TQCommerce() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaProdutos() override;
  bool BuscaClientes() override;

  // Store name (upper case) -> store id.
  using ListaLoja = std::map<std::string, std::string>;
  ListaLoja FLstMarcas, FLstCategorias, FLstTabPreco;

 private:
  // One store price of an export row: ERP region, its description and the price.
  struct PrecoRegiao {
    std::string regiao, destabela;
    double preco = 0;
  };
  // The store product being exported: its code, id and variations (sku -> id).
  struct ProdutoLoja {
    std::string codigo, id;
    std::optional<std::map<std::string, std::string>> variacoes;
  };

  plataformas::ConfiguracaoRest Rest() const;

  // Connection and lists (TQCommerce.cpp).
  void CarregaTabelasERP();
  bool BuscaPedidos(plataformas::SessaoRest& sessao);
  bool CarregaLista(plataformas::SessaoRest& sessao, const std::string& recurso, ListaLoja& lista);
  std::optional<integracao::JsonNode> LeEmbedded(const plataformas::SessaoRest& sessao,
                                                 const std::string& nome);

  // Orders and customers (TQCommercePedidos.cpp).
  std::string ChavePedido(const integracao::JsonNode& pedido) const override;

 protected:
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

 private:
  std::optional<integracao::JsonNode> BuscaClienteAPI(const std::string& id);
  void LeCliente(const integracao::JsonNode& cliente, const std::string& documento,
                 plataformas::PedidoMapeado& p, integracao::JsonNode& primeiroEndereco);
  bool ClienteNovo(const std::string& documento);
  void AnexaCliente(const plataformas::PedidoMapeado& p);

  // Back-channel (TQCommerceRetorno.cpp).
  void AtualizaClientes(plataformas::SessaoRest& sessao);
  void AtualizaCliente(plataformas::SessaoRest& sessao, db::TJovQuery& q);
  bool BuscaStatusCliente(plataformas::SessaoRest& sessao, const std::string& documento,
                          const std::string& tipo, std::string& id, std::string& status);
  void EnviaNotas(plataformas::SessaoRest& sessao);
  void EnviaNota(plataformas::SessaoRest& sessao, db::TJovQuery& q);

  // Product export (TQCommerceProdutos.cpp).
  void DadosProduto(db::TJovQuery& query);
  void CarregaPrecos();
  void ExportaLinha(plataformas::SessaoRest& sessao, db::TJovQuery& q,
                    plataformas::ExportaProdutos& exporta, ProdutoLoja& produto);
  static Criacao CriacaoProduto(const std::string& codigo);
  bool EnviaProduto(plataformas::SessaoRest& sessao, const db::TJovQuery& q, ProdutoLoja& produto);
  std::string EnviaVariacao(plataformas::SessaoRest& sessao, const db::TJovQuery& q,
                            ProdutoLoja& produto, const std::vector<PrecoRegiao>& precos);
  bool BuscaVariacoes(plataformas::SessaoRest& sessao, ProdutoLoja& produto);
  bool EnviaPrecos(plataformas::SessaoRest& sessao, const std::string& sku,
                   const std::string& variacao, const std::vector<PrecoRegiao>& precos);
  bool EnviaPreco(plataformas::SessaoRest& sessao, const std::string& sku,
                  const std::string& variacao, const PrecoRegiao& preco, const std::string& tabela);
  std::vector<PrecoRegiao> PrecosDe(const std::string& codigo, const std::string& cor) const;

  std::vector<plataformas::ItemLido> FPedidosLidos;
  bool FPedidosRecebidos = false;  // the order reply was JSON
  bool FPedidosIlegiveis = false;  // ...but held no order list
  rtl::TDateTime FData = 0;
  // ERP price regions: upper-case description -> region code.
  std::map<std::string, std::string> FRegioesERP;
  // Export prices of each product code and colour.
  std::map<std::pair<std::string, std::string>, std::vector<PrecoRegiao>> FPrecos;
};
