#pragma once
// The Loja Integrada connector: the store's orders (searched fifty at a time, each then
// fetched whole) with their customers, payments and carriers into the ERP, and the
// catalogue out: the options of the store's colour and size grades, one parent product per
// code with a variation per colour and size (with stock and price), or one simple product
// per code. Both store keys travel in the query of every request and never in a text.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"
#include "plataformas/kit/ExportaProdutos.h"

namespace db {
class TJovQuery;
}

// One option of a store grade: its id in the store and its name.
struct TStrObjCorTam {
  std::string sChave;
  std::string sValor;
};

// The options of one grade: the upper-cased name and the option.
using ListaCorTam = std::vector<std::pair<std::string, TStrObjCorTam>>;

// `sChave` (which = 0) or `sValor` (which = 1) of the option named `nome` (any case); ""
// when the list has none.
std::string BuscaIDLista(const std::string& nome, const ListaCorTam& lista, int which);

class TLojaIntegrada : public plataformas::ConectorRest, private plataformas::ProdutoExportado {
 public:
  TLojaIntegrada();
  ~TLojaIntegrada() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool EnviaProdutos() override;
  bool EnviaTamanhos() override;
  bool EnviaCores() override;

  // Mapping of one order fetched whole (request 11), for the client datasets.
  std::string ChavePedido(const integracao::JsonNode& pedido) const override;
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;

  // The catalogue queries (the export and the tests run them).
  void MontaSQLGrade(db::TJovQuery& query, const std::string& colecaoPedido) const;
  void MontaSQLSimples(db::TJovQuery& query) const;

  ListaCorTam FLstCores, FLstTamanhos;

 private:
  // Working state of the export with grades, kept across rows.
  struct Exportacao {
    explicit Exportacao(plataformas::ExportaProdutos& x) : exporta(x) {}
    plataformas::ExportaProdutos& exporta;
    std::string codigo, descricao, nome, id;
    bool pendente = false;  // a variation of the current parent was sent
    bool falhou = false;    // a parent product met an exception
  };

  plataformas::ConfiguracaoRest Rest() const;

  // Orders.
  std::optional<integracao::JsonNode> BuscaPedidoAPI(plataformas::SessaoRest& sessao,
                                                     const std::string& numero);
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;
  void LeCliente(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  void LePagamento(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  void LeItens(const integracao::JsonNode& pedido, std::vector<plataformas::LinhaCDS>& itens);
  bool BuscaProdutoERP(const std::string& id, std::string& codigo, std::string& tam,
                       std::string& cor);

  // Grades.
  void CarregaOpcoesAtributo(plataformas::SessaoRest& sessao, int grade, const std::string& nome,
                             ListaCorTam& lista);
  struct Grade;
  bool EnviaOpcoes(const Grade& g);

  // Products with grades.
  plataformas::RegrasExportacao RegrasLojaIntegrada();
  void EnviaLinhaGrade(plataformas::SessaoRest& sessao, db::TJovQuery& q, Exportacao& e);
  void NovoPrincipal(plataformas::SessaoRest& sessao, db::TJovQuery& q, Exportacao& e);
  void EnviaVariacao(plataformas::SessaoRest& sessao, db::TJovQuery& q, Exportacao& e,
                     const std::string& md5, const std::string& sku, double estoque);
  void EnviaProdutoPrincipal(plataformas::SessaoRest& sessao, Exportacao& e, bool atualiza);
  std::string BuscaProdutoPrincipal(plataformas::SessaoRest& sessao, const std::string& id);
  // AtualizaEstoque (`estoque`) and AtualizaPreco.
  bool Atualiza(plataformas::SessaoRest& sessao, const std::string& sku, const std::string& id,
                double valor, bool estoque);
  std::string ColecaoPedido() const;

  // Simple products, through the kit's export loop.
  bool Prepara(data::DataSet& linha) override;
  plataformas::EnvioProduto Envio(const data::DataSet& linha, bool novo) override;
  std::optional<integracao::VinculoProduto> Aceito(const plataformas::SessaoRest& sessao,
                                                   const data::DataSet& linha,
                                                   const std::string& md5) override;
  void Enviado(const data::DataSet& linha, Resultado resultado) override;
  void FalhaLinha(const plataformas::SessaoRest& sessao, const data::DataSet& linha,
                  const std::exception& e) override;

  std::vector<plataformas::ItemLido> FPedidosLidos;
  bool falhaSimples_ = false;
};
