// Lists read page by page, replies read as the shape wanted, and orders brought into the
// client datasets whole.
#include <exception>
#include <set>

#include "integracao/UntFuncoes.h"
#include "jovlib/data/ClientDataSet.h"
#include "plataformas/kit/ConectorRest.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

namespace plataformas {

namespace {

// True when the node has the shape asked for: Forma::Objeto wants a JSON object, and any other
// Forma wants an array.
bool DaForma(const integracao::JsonNode& no, Forma forma) {
  return forma == Forma::Objeto ? no.IsObject() : no.IsArray();
}

// Drops a pending insert or edit without posting it. A closed dataset or one already browsing is
// left alone, so DesfazPedido can call this on every dataset whatever stage the order reached.
void CancelaEdicao(data::ClientDataSet& ds) {
  if (ds.Active() && ds.State() != data::DataSetState::Browse) ds.Cancel();
}

// Deletes every row whose field equals the value: each Locate finds the next match left after the
// previous Delete, and the loop ends when none is left. A closed dataset is skipped, which matters
// for FCDSPedReserva because AbreDatasetsPedidos opens it only when the platform's rules have
// reservations.
void ApagaLinhas(data::ClientDataSet& ds, const char* campo, const std::string& valor) {
  if (!ds.Active()) return;
  while (ds.Locate(campo, data::Value(valor))) ds.Delete();
}

// Appends one child row of an order. NUMERO is written before the line's own fields are applied,
// then the row is posted. If Aplica or Post throws, the row stays in insert state for DesfazPedido
// to cancel.
void Acrescenta(data::ClientDataSet& ds, const LinhaCDS& linha, const std::string& numero) {
  ds.Append();
  ds.FieldByName("NUMERO").SetAsString(numero);
  linha.Aplica(ds);
  ds.Post();
}

}  // namespace

// Returns the root only when ErroNaResposta finds nothing and the root has the wanted shape.
// Otherwise it sets respostaIlegivel_, which ImportaPedidos reads after MapeiaPedido to hold just
// that order. An error found in the body is reported in preference to the shape message.
std::optional<integracao::JsonNode> ConectorRest::LeResposta(const SessaoRest& sessao, Forma forma,
                                                             const Falha& falha) {
  const integracao::JsonNode raiz = sessao.JsonRetorno();
  const std::optional<std::string> erro = ErroNaResposta(sessao);
  if (!erro && DaForma(raiz, forma)) return raiz;
  respostaIlegivel_ = true;
  if (erro) {
    FalhaNoCorpo(sessao, falha, *erro);
    return std::nullopt;
  }
  FalhaLeitura(sessao, falha,
               forma == Forma::Objeto ? "A resposta não é um objeto JSON"
                                      : "A resposta não é uma lista JSON");
  return std::nullopt;
}

std::optional<integracao::JsonNode> ConectorRest::BuscaDoPedido(SessaoRest& sessao,
                                                                const Recurso& recurso,
                                                                const Falha& falha, Forma forma) {
  // Either a refused request or an unreadable reply falls through to MantemNaJanela(0), so the
  // start date is kept and the order is fetched again on the next pass.
  if (Requisita(sessao, net::HttpMethod::Get, recurso, nullptr, {200}, falha))
    if (auto resposta = LeResposta(sessao, forma, falha)) return resposta;
  MantemNaJanela(0);
  return std::nullopt;
}

// listasNaoLidas_ holds the names of the lists that failed to read in this pass. A later
// successful read of the same name takes it out again; ExigeLista consults the set.
void ConectorRest::ListaDaPassagem(const std::string& nome, bool lida) {
  if (lida)
    listasNaoLidas_.erase(nome);
  else
    listasNaoLidas_.insert(nome);
}

std::optional<integracao::JsonNode> ConectorRest::LeListaDaPassagem(SessaoRest& sessao,
                                                                   const Recurso& recurso,
                                                                   const Falha& falha,
                                                                   const std::string& nome) {
  std::optional<integracao::JsonNode> lista;
  // lista stays empty when the request is refused or the reply is not a JSON list, and that is
  // what marks the list as unread.
  if (Requisita(sessao, net::HttpMethod::Get, recurso, nullptr, {200}, falha))
    lista = LeResposta(sessao, Forma::Lista, falha);
  ListaDaPassagem(nome, lista.has_value());
  return lista;
}

// An order that depends on an unread list is held back. The log line is written here, and
// ImportaPedidos catches the PedidoReportado only to keep the start date, without reporting it a
// second time.
void ConectorRest::ExigeLista(const std::string& nome, const std::string& chave) {
  if (!listasNaoLidas_.contains(nome)) return;
  const std::string motivo = "a lista " + nome + " não foi lida da API";
  RegistraLog("Pedido " + chave + " retido: " + motivo + "; vem inteiro na próxima execução.", "E");
  throw PedidoReportado(motivo);
}

bool ConectorRest::LePaginas(SessaoRest& sessao, Paginador& paginador, const ListaDaPagina& lista,
                             const Falha& falha, std::vector<ItemLido>& itens,
                             const PaginaLida& paginaLida) {
  // Every page uses the same Falha, both for a refused status and for an exception, and no
  // first-page outcome is asked for.
  return LePaginas(
      sessao, paginador, lista,
      [&falha](int) {
        return FalhasPagina{falha, falha};
      },
      itens, nullptr, paginaLida);
}

// Asks for one page per loop. It returns true when the list was read to its end, or when it
// stopped after page 1 with the earlier pages' items kept. It returns false only when page 1
// itself failed. On any stop short of the end, PaginaFalhou keeps the start date.
bool ConectorRest::LePaginas(SessaoRest& sessao, Paginador& paginador, const ListaDaPagina& lista,
                             const FalhaDaPagina& falhas, std::vector<ItemLido>& itens,
                             Resultado* primeira, const PaginaLida& paginaLida) {
  static constexpr int kAceito[] = {200};
  for (;;) {
    const int numero = paginador.Numero();
    const FalhasPagina falha = falhas(numero);
    bool fim = false;
    // The last callback lets the paginator take a reply for the end of the list, such as a 404
    // past the last page. fim is then set and the reply is not treated as a failure.
    const Resultado resultado = EnviaComRelato(
        sessao, net::HttpMethod::Get, paginador.Pagina(), nullptr, kAceito, falha.retorno,
        [&](const std::exception& e) { FalhaExcecao(sessao, falha.excecao, e.what()); },
        [&] { return fim = paginador.FimDaLista(sessao.Resposta()); });
    // A page 1 that is already the end counts as Aceito; otherwise the request's own result is
    // recorded.
    if (primeira && numero == 1) *primeira = fim ? Resultado::Aceito : resultado;
    if (fim) return true;
    if (resultado != Resultado::Aceito) return PaginaFalhou(numero);
    // lista picks the array out of the root, for example raiz["orders"], or the root itself.
    const integracao::JsonNode entradas = lista(sessao.JsonRetorno());
    if (!entradas.IsArray()) {
      // A page 1 that came back with a body that is not a list is reported to the caller as
      // Recusado, even though its status was accepted.
      if (primeira && numero == 1) *primeira = Resultado::Recusado;
      FalhaLeitura(sessao, falha.excecao, "A resposta não é uma lista");
      return PaginaFalhou(numero);
    }
    itens.reserve(itens.size() + entradas.Count());
    for (std::size_t i = 0; i < entradas.Count(); ++i) itens.push_back({entradas[i], numero});
    // Avanca sees the item count of this page and decides whether another page follows;
    // Interrupcao explains a stop that is not the list's end. paginaLida then receives all items
    // gathered so far, not just this page.
    const bool segue = paginador.Avanca(sessao.Resposta(), sessao.JsonRetorno(), entradas.Count());
    if (paginaLida) paginaLida(itens);
    if (!segue) {
      if (paginador.Interrupcao().empty()) return true;
      // The texts of page numero+1, the page never asked for, are used: after a full page 2 with
      // no next link, the report names page 3.
      return ListaInterrompida(sessao, falhas(numero + 1).retorno, numero + 1,
                               paginador.Interrupcao());
    }
    // Checked after Avanca. With pages of one item and kMaxPaginas of 1000, pages 1 to 1000 are
    // read and page 1001 is the one named in the report.
    if (paginador.Numero() > kMaxPaginas)
      return ListaInterrompida(sessao, falhas(paginador.Numero()).retorno, paginador.Numero(),
                               PaginasDemais());
  }
}

bool ConectorRest::PaginaFalhou(int pagina) {
  // The start date stays so the pages not read are listed again, every one of them when
  // the first failed (a step that goes on without the list must not move it either).
  MantemNaJanela(0);
  // Only a failed page 1 gives false, because nothing was gathered. A later failure keeps what the
  // earlier pages returned.
  return pagina != 1;
}

bool ConectorRest::ListaInterrompida(const SessaoRest& sessao, const Falha& falha, int pagina,
                                     const std::string& motivo) {
  // The log line appends the reason as written; the event's description gets it with accents
  // stripped.
  Reporta(sessao, falha, falha.log + " " + motivo,
          falha.descricao + " " + integracao::TiraAcentos(motivo), motivo);
  return PaginaFalhou(pagina);
}

std::string ConectorRest::PaginasDemais() {
  return "Lista interrompida após " + std::to_string(kMaxPaginas) +
         " páginas; o restante vem na próxima execução.";
}

// By default an order's key is the text of its "id" field.
std::string ConectorRest::ChavePedido(const integracao::JsonNode& pedido) const {
  return integracao::LeCampoJSON(pedido, "id");
}

PedidoMapeado ConectorRest::MapeiaPedido(const integracao::JsonNode&) {
  // Any order that reaches this base mapping is caught in ImportaPedidos as a std::exception and
  // reported as that order's failure.
  throw std::logic_error("Abstract Error");
}

void ConectorRest::FalhaPedido(const ItemLido&, const std::string& chave,
                               const std::string& motivo) {
  // The key appears only as an excerpt in the message, followed by the exception text.
  ReportaFalhaPedido(
      chave,
      "Não foi possível importar o pedido " + rtl::ValueExcerpt(chave) + ". Exceção " + motivo,
      motivo);
}

void ConectorRest::ReportaFalhaPedido(const std::string& chave, const std::string& mensagem,
                                      const std::string& motivo) {
  RegistraEventoUmaVez(mensagem, chave, plataforma_, "Importacao de Pedidos",
                       "Nao foi possivel importar o pedido. Excecao: " + motivo);
}

// An order the store keeps sending but that cannot be imported: one failed event for it,
// not one per pass.
void ConectorRest::IgnoraPedido(const std::string& chave, const std::string& motivo) {
  RegistraEventoUmaVez("Pedido " + rtl::ValueExcerpt(chave) + " não importado: " + motivo, chave,
                       plataforma_, "Importacao de Pedidos", "Pedido nao importado: " + motivo);
}

// Each import starts from empty datasets, opening any that are closed. pedidosVistos_ is cleared
// too, so duplicate keys are only detected within a single import.
void ConectorRest::AbreDatasetsPedidos() {
  for (data::ClientDataSet* ds : {FCDSClientes.get(), FCDSPedidos.get(), FCDSPedItens.get(),
                                  FCDSPedido4.get(), FCDSCEPs.get()}) {
    if (!ds->Active()) ds->Open();
    ds->EmptyDataSet();
  }
  pedidosVistos_.clear();
  // The reservation rows exist only for platforms whose orders carry them.
  if (Regras().reservas) {
    if (!FCDSPedReserva->Active()) FCDSPedReserva->Open();
    FCDSPedReserva->EmptyDataSet();
  }
}

bool ConectorRest::ImportaPedidosLidos(std::vector<ItemLido>& pedidos,
                                       std::unique_ptr<SessaoRest>& sessao,
                                       const ConfiguracaoRest& rest) {
  // An empty list returns true without opening any dataset.
  if (pedidos.empty()) return true;
  bool resposta = false;
  try {
    AbreDatasetsPedidos();
    SessaoNoEscopo escopo(sessao, rest);
    resposta = ImportaPedidos(pedidos);
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        "", Plataforma(), "Importacao de Pedidos",
        std::string("Nao foi possivel fazer a importacao dos pedidos da API. Excecao: ") + e.what(),
        1);
  }
  // The list is cleared whether or not the import worked.
  pedidos.clear();
  return resposta;
}

// Handles each object item on its own. Per-order exceptions are caught and keep the start date, so
// the only return of this method gives true.
bool ConectorRest::ImportaPedidos(const std::vector<ItemLido>& pedidos) {
  ConsultasDaImportacao::Importacao importacao(consultas_);
  for (const ItemLido& item : pedidos) {
    if (!item.no.IsObject()) continue;
    std::string chave;
    try {
      chave = ChavePedido(item.no);
      // A key already seen in this import, such as an order listed on two pages, is skipped.
      if (!pedidosVistos_.insert(chave).second) continue;
      // Orders keyed by ART_CLI are recognised by the order writing (key and customer).
      if (!Regras().chaveArtCli && ExistePedidoCliente(chave)) continue;
      // A reply this order's mapping could not read holds this order, not the pass.
      respostaIlegivel_ = false;
      PedidoMapeado mapeado = MapeiaPedido(item.no);
      if (respostaIlegivel_) {
        MantemNaJanela(0);
        continue;
      }
      AnexaPedido(mapeado);
    } catch (const PedidoReportado&) {
      MantemNaJanela(0);
    } catch (const PedidoIgnorado& e) {
      MantemNaJanela(0);
      IgnoraPedido(chave, e.what());
    } catch (const std::exception& e) {
      MantemNaJanela(0);
      FalhaPedido(item, chave, e.what());
    }
  }
  return true;
}

void ConectorRest::AnexaPedido(const PedidoMapeado& p) {
  // Every row is checked before the first Append. These calls sit outside the try, so a check that
  // throws leaves nothing behind to undo.
  p.cliente.Confere(*FCDSClientes);
  p.pedido.Confere(*FCDSPedidos);
  for (const LinhaCDS& item : p.itens) item.Confere(*FCDSPedItens);
  for (const LinhaCDS& linha : p.pedido4) linha.Confere(*FCDSPedido4);
  for (const LinhaCDS& linha : p.reservas) linha.Confere(*FCDSPedReserva);

  data::ClientDataSet& clientes = *FCDSClientes;
  const std::string cnpj = rtl::Trim(p.cliente.TextoDe("CNPJ"));
  // Customers without a document are different people: each keeps a row of its own.
  const bool novo = cnpj.empty() || !clientes.Locate("CNPJ", data::Value(cnpj));
  std::string codCliNovo, numero;
  try {
    if (novo) {
      // The new code is the row count plus one: with 3 customers the new one gets "4". Only a new
      // row sets codCliNovo, which DesfazPedido needs.
      codCliNovo = rtl::IntToStr(clientes.RecordCount() + 1);
      clientes.Append();
      clientes.FieldByName("CODCLI").SetAsString(codCliNovo);
    } else {
      clientes.Edit();
    }
    p.cliente.Aplica(clientes);
    clientes.Post();
    // Read after Post, so an existing customer yields its own code.
    const std::string codCli = clientes.FieldByName("CODCLI").AsString();

    // Order numbers follow the same count-plus-one rule and tie every child row to this order.
    numero = rtl::IntToStr(FCDSPedidos->RecordCount() + 1);
    FCDSPedidos->Append();
    FCDSPedidos->FieldByName("NUMERO").SetAsString(numero);
    p.pedido.Aplica(*FCDSPedidos);
    // Written after Aplica, so the customer's code overrides any CODCLI the mapping set.
    FCDSPedidos->FieldByName("CODCLI").SetAsString(codCli);
    FCDSPedidos->Post();
    for (const LinhaCDS& item : p.itens) Acrescenta(*FCDSPedItens, item, numero);
    for (const LinhaCDS& linha : p.pedido4) Acrescenta(*FCDSPedido4, linha, numero);
    for (const LinhaCDS& linha : p.reservas) Acrescenta(*FCDSPedReserva, linha, numero);
    for (const CepMapeado& cep : p.ceps) {
      // The lookup uses the trimmed CEP, and a CEP already present is not added again.
      if (FCDSCEPs->Locate("CEP", data::Value(rtl::Trim(cep.cep)))) continue;
      FCDSCEPs->Append();
      FCDSCEPs->FieldByName("CEP").SetAsString(cep.cep);
      FCDSCEPs->FieldByName("CIDADE").SetAsString(cep.cidade);
      if (!cep.uf.empty()) FCDSCEPs->FieldByName("UF").SetAsString(cep.uf);
      FCDSCEPs->Post();
    }
  } catch (...) {
    DesfazPedido(numero, codCliNovo);
    throw;
  }
}

// Takes out what a failed order left: pending edits, its rows, and a customer row added
// only for it.
void ConectorRest::DesfazPedido(const std::string& numero, const std::string& codCliNovo) {
  for (data::ClientDataSet* ds : {FCDSClientes.get(), FCDSPedidos.get(), FCDSPedItens.get(),
                                  FCDSPedido4.get(), FCDSCEPs.get(), FCDSPedReserva.get()})
    CancelaEdicao(*ds);
  // An empty number means the failure came before the order row existed, so there are no order
  // rows to delete.
  if (!numero.empty())
    for (data::ClientDataSet* ds :
         {FCDSPedItens.get(), FCDSPedido4.get(), FCDSPedReserva.get(), FCDSPedidos.get()})
      ApagaLinhas(*ds, "NUMERO", numero);
  // Only a customer row created for this order is deleted; an edited existing customer keeps its
  // row.
  if (!codCliNovo.empty()) ApagaLinhas(*FCDSClientes, "CODCLI", codCliNovo);
}

}  // namespace plataformas
