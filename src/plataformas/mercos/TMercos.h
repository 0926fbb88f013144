#pragma once
// The Mercos connector: the platform's sellers and payment conditions, and its orders in
// status 2 not yet billed, with their customers and grade items, into the ERP; invoices
// back; products (with or without colour and size grids), price tables and product prices,
// and the ERP's new categories, customers, payment conditions and payment forms out. Every
// request carries the two token headers; a 429 is waited out as the reply announces.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "net/Json.h"
#include "plataformas/kit/ConectorRest.h"

namespace db {
class TJovQuery;
}
namespace plataformas {
class ExportaProdutos;
}

class TMercos : public plataformas::ConectorRest {
 public:
  TMercos();
  ~TMercos() override;

  // How the platform says "error" in the body of a reply it answered with success.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  bool ConectaEndereco() override;
  bool BuscaDados() override;
  bool CarregaCDS() override;
  bool GravaRetorno() override;
  bool EnviaProdutos() override;
  bool EnviaCategorias() override;
  bool EnviaClientes() override;
  bool EnviaCondicoesPagamentos() override;
  bool EnviaFormasPagamentos() override;
  RegrasGravacao Regras() const override {
    RegrasGravacao r;
    r.clienteSemNumeros = true;
    r.ordemPorLinha = true;
    r.chaveArtCli = true;
    return r;
  }
  // The text of the first element of the reply's "erros", else the reply itself.
  std::optional<std::string> MensagemRetorno(const plataformas::SessaoRest& sessao) override;

  // The date `dias` working days after `data`, past the days ANO marks as not working.
  rtl::TDateTime ProximoDiaUtil(int dias, rtl::TDateTime data);

 private:
  plataformas::ConfiguracaoRest Rest() const;
  void BuscaVendedores();
  void BuscaCondicoesPagamento();
  std::optional<integracao::JsonNode> BuscaClienteAPI(const std::string& id);
  bool ExisteCliente(const std::string& documento);
  void EnviaNota(plataformas::SessaoRest& sessao, db::TJovQuery& query);

  std::string ChavePedido(const integracao::JsonNode& pedido) const override;

 protected:
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override;
  void FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                   const std::string& motivo) override;

 private:
  void LeCliente(const integracao::JsonNode& pedido, plataformas::PedidoMapeado& p);
  void LeCabecalho(const integracao::JsonNode& pedido, plataformas::LinhaCDS& cabecalho);
  void LeItens(const integracao::JsonNode& pedido, std::vector<plataformas::LinhaCDS>& itens);

  // One platform product: a product code's rows of the export query.
  struct ProdutoMercos {
    std::string codigo, descricao, id, guardado, md5, unidade, precoTexto, categoriaId;
    double preco = 0, ipi = 0, quantidade = 0;
    bool falhou = false;  // a row could not be read: not sent
    std::vector<std::string> tamanhos, cores;
  };
  // The platform id of a record created by the last request ("" when the reply names none).
  static std::string IdCriado(const plataformas::SessaoRest& sessao);
  void MontaSQLProdutos(db::TJovQuery& query) const;
  void LeLinhaProduto(const db::TJovQuery& query, plataformas::ExportaProdutos& exporta,
                      const std::string& grade, ProdutoMercos& p,
                      std::vector<std::string>& digests) const;
  bool EnviaProdutoAPI(plataformas::SessaoRest& sessao, plataformas::ExportaProdutos& exporta,
                       ProdutoMercos& p);
  Resultado CriaProduto(plataformas::SessaoRest& sessao, plataformas::ExportaProdutos& exporta,
                        ProdutoMercos& p);
  Resultado AtualizaProduto(plataformas::SessaoRest& sessao, plataformas::ExportaProdutos& exporta,
                            const ProdutoMercos& p);
  net::Json CorpoProduto(const ProdutoMercos& p, const std::string& grade);
  static std::string TextoPrecoEstoque(const ProdutoMercos& p);
  void EnviaTabelasDoProduto(plataformas::SessaoRest& sessao, const std::string& codigo,
                             const std::string& idProduto);
  void AbreSQLTabelasPreco(db::TJovQuery& query, const std::string& codigo);
  void EnviaTabelaPreco(plataformas::SessaoRest& sessao, const std::string& regiao,
                        const std::string& descricao);
  void EnviaPrecoProduto(plataformas::SessaoRest& sessao, const db::TJovQuery& linha,
                         const std::string& codigo, const std::string& idProduto);
  bool GravaIDTabelaPreco(const std::string& codigo, const std::string& regiao,
                          const std::string& md5, const std::string& id);

  // Categories, payment conditions and payment forms: one pattern (TMercosCadastros.cpp).
  struct Cadastro;
  bool EnviaCadastros(const Cadastro& c);
  void EnviaCadastro(plataformas::SessaoRest& sessao, const Cadastro& c, db::TJovQuery& linha,
                     int& enviados);
  void MontaSQLCategorias(db::TJovQuery& query) const;
  void MontaSQLCondicoes(db::TJovQuery& query) const;
  void MontaSQLFormas(db::TJovQuery& query) const;
  bool EnviaCliente(plataformas::SessaoRest& sessao, const db::TJovQuery& linha);

  // The lists of the pass an order's header is mapped with (ListaDaPassagem).
  static constexpr const char* kListaVendedores = "de vendedores";
  static constexpr const char* kListaCondicoes = "de condições de pagamento";

  std::vector<plataformas::ItemLido> FPedidosLidos;
  std::map<std::string, std::string> FLstVendedores;      // seller id -> name
  std::map<std::string, std::string> FLstCondPagamentos;  // condition name -> id
  std::string FGrade;                                     // EMP_PARAM PRO 100 of the product export
};
