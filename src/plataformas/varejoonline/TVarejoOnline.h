#pragma once
// The Varejo Online connector: the ERP's products (one platform product per code, colour
// and size, with units and category levels), the ERP orders of the store customers sent
// as purchase orders, and the platform's approved quotes brought in as ERP orders of the
// store customers they name. The access token travels in the query of every request and
// is masked in every line. A refused or unanswered product or purchase order, and one
// created whose number was not read, also gets its failed event; the rest is reported in
// the daily log only.
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "integracao/JsonNode.h"
#include "plataformas/kit/ConectorRest.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "rtl/DateTime.h"

namespace data {
class DataSet;
}
namespace db {
class TJovQuery;
}

// (line text, platform id or ERP code) in list order; lookups ignore case.
using ListaVarejo = std::vector<std::pair<std::string, std::string>>;

// The object kept for `texto` in `lista`; none when the list has no such line.
std::optional<std::string> ProcuraLista(const ListaVarejo& lista, const std::string& texto);

// A reply member's JSON text without its quotes; "null" and "" give "".
std::string LimpaValorJSON(const std::string& texto);
// "dd/mm/yyyy..." or "yyyy-mm-dd..."; a part that is not a number is today's. Raises
// rtl::EConvertError for an impossible date.
rtl::TDateTime DataBR(const std::string& texto);

class TVarejoOnline : public plataformas::ConectorRest, private plataformas::ProdutoExportado {
 public:
  TVarejoOnline();
  ~TVarejoOnline() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool EnviaProdutos() override;
  bool EnviaPedidos() override;
  RegrasGravacao Regras() const override;

  // One approved quote, for the client datasets: its store customer (the ERP's own, never
  // written) and its items known in the ERP.
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& orcamento) override;
  std::string ChavePedido(const integracao::JsonNode& orcamento) const override;

  ListaVarejo FLstUnidades, FLstClientes, FLstTerceiros, FLstNiveisCategorias;

 private:
  plataformas::ConfiguracaoRest Rest(int pausaMs = 0) const;
  // A masked "E" line.
  void Erro(const plataformas::SessaoRest& sessao, const std::string& texto);
  void Dump(const plataformas::SessaoRest& sessao, const std::string& nome,
            const std::string& texto);

  // Lists of the platform.
  struct Leitura;
  void LeLista(const Leitura& leitura, ListaVarejo& lista);
  void BuscaNiveisCategoria(ListaVarejo& lista);
  void BuscaUnidades(ListaVarejo& lista);
  void BuscaTerceiros(ListaVarejo& lista);
  void CarregaClientesLoja(ListaVarejo& lista);

  // Products, one row at a time through the kit's export loop.
  struct Produto {
    std::string codigo, cor, tam, sku;
    std::string id;  // the stored id, or the one the platform gave for the SKU
  };
  plataformas::RegrasExportacao RegrasProdutos();
  bool Prepara(data::DataSet& linha) override;
  plataformas::EnvioProduto Envio(const data::DataSet& linha, bool novo) override;
  std::optional<integracao::VinculoProduto> Aceito(const plataformas::SessaoRest& sessao,
                                                   const data::DataSet& linha,
                                                   const std::string& md5) override;
  void FalhaLinha(const plataformas::SessaoRest& sessao, const data::DataSet& linha,
                  const std::exception& e) override;
  net::Json CorpoProduto(const data::DataSet& linha) const;
  std::string BuscaIDProduto(const std::string& sku);
  bool EnviaUnidade(const std::string& nome, const std::string& sigla);
  void UnidadeIncerta(const std::string& sigla);
  // A product send's reply without its message code is no acceptance; none when it has one.
  std::optional<plataformas::Falha> ProcessaRetornoProduto(const plataformas::SessaoRest& sessao,
                                                           const std::string& sku) const;
  std::string NomeCategoria(const data::DataSet& linha, const std::string& nivel) const;

  // Purchase orders.
  struct Compra;
  bool EnviaCompras(plataformas::SessaoRest& sessao, db::TJovQuery& query);
  bool EnviaPedidoCompra(plataformas::SessaoRest& sessao, const Compra& compra);
  bool MarcaPedido(const std::string& numero, const std::string& pedCli, std::string& erro);
  // A purchase order whose outcome is unknown, left marked `retida`: its "E" line (`texto`)
  // and its one failed event, for a person to check the platform.
  void CompraSemResposta(const plataformas::SessaoRest& sessao, const std::string& numero,
                         const std::string& retida, const std::string& texto);
  // The platform's number of the purchase order created as `id`; "" when not read, or when
  // the reply names another purchase order's id, with why (the reply's excerpt or the
  // exception, masked) in `falha`.
  std::string NumeroPedidoCompra(const std::string& id, std::string& falha);
  // ERP order `numero`, as a purchase order created on the platform.
  static Criacao RegistroCompra(const std::string& numero);
  // The number of purchase order `id` read and written to PED_CLI of ERP order `numero`
  // after its held mark `retida`. Not read or not written: the order stays held, pending
  // with its id (CriacaoPendente), and false.
  bool NumeraCompra(const std::string& numero, const std::string& retida, const std::string& id);
  // The purchase orders earlier passes created without their number, each completed by its
  // id; one whose PED_CLI is no longer "EC" + store + "_" needs it no more. A failure is
  // reported and the sends go on.
  void ConcluiCompras();
  void ConcluiCompra(const std::string& numero, const std::string& id);

  std::optional<integracao::JsonNode> FJSONResultado;
  Produto FProduto;  // the export row at hand
};
