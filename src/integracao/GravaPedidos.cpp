// Writing imported orders. Each order is written whole or not at all: its rows and its
// LOG_INTEGRACAO row go in under a savepoint of their own; a failure undoes them, the
// order is not logged as written, the pass answers false and the start date written back
// stays at the order's date, so that the next pass imports it again.
//
// Orders are committed in groups: a failing order is undone alone and the group's other
// orders are still committed, also when the pass answers false. A crash loses at most the
// group not yet committed, which the next pass imports again (the order key is looked up
// under the customer's lock, so no order is written twice). The customer rows a group
// locks are held until its commit, so a group is closed once it has held them for
// kDuracaoGrupo (or at kPedidosPorGrupo orders): short for the ERP's users, and few
// commits (each one a flush to disk) on a fast database.
//
// An order's rows (header, commission, PEDIDO4, items, reservations, its LOG_INTEGRACAO
// row) are queued as they are made and sent together once the order is complete: in one
// round trip on PostgreSQL (a pipeline), one after the other elsewhere. The row that fails
// is the one reported; the rows after it never run.
#include <chrono>
#include <exception>
#include <utility>

#include "integracao/Gravacao.h"
#include "integracao/TProcJovECommerce.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/SavepointGuard.h"
#include "rtl/Strings.h"

namespace {

constexpr const char* kSavepointPedido = "JOV_PEDIDO";
constexpr const char* kEvento = "Importando Pedido";
constexpr size_t kPedidosPorGrupo = 500;
constexpr auto kDuracaoGrupo = std::chrono::milliseconds(250);

bool GrupoCompleto(size_t pedidos, std::chrono::steady_clock::time_point inicio) {
  return pedidos >= kPedidosPorGrupo ||
         (pedidos > 0 && std::chrono::steady_clock::now() - inicio >= kDuracaoGrupo);
}

}  // namespace

void TProcJovECommerce::GravaPedidos(Gravacao& g) {
  if (!FCDSPedidos->Active() || FCDSPedidos->IsEmpty()) return;
  PreparaPedidos(g);
  g.inicioGrupo = std::chrono::steady_clock::now();
  try {
    for (FCDSPedidos->First(); !FCDSPedidos->Eof(); FCDSPedidos->Next()) {
      GravaPedido(g);
      if (GrupoCompleto(g.grupo.size(), g.inicioGrupo)) ConfirmaGrupo(g);
    }
    ConfirmaGrupo(g);
  } catch (...) {
    // The write ends here; the group's orders before the failing one are kept when that
    // one was undone.
    if (g.grupoIntegro) ConfirmaGrupo(g);
    g.grupo.clear();
    throw;
  }
}

// The statements of the order half, prepared and typed once for every order.
void TProcJovECommerce::PreparaPedidos(Gravacao& g) {
  NovoTexto(g.pedido, FSQLPedInsert);
  TipaParametros(g, g.pedido, DBLocal("PEDIDO"), *FCDSPedidos);
  NovoTexto(g.item, FSQLPedItInsert);
  TipaParametros(g, g.item, DBLocal("PED_ITEN"), *FCDSPedItens);
  data::ClientDataSet& itens = *FCDSPedItens;
  if (itens.Active()) {
    itens.SetFiltered(false);
    for (itens.First(); !itens.Eof(); itens.Next())
      g.itensPorPedido[itens.FieldByName("NUMERO").AsString()].push_back(itens.RecNo());
  }
  NovoTexto(g.clientePedido, "SELECT * FROM " + DBLocal("ENTIDADE") + " WHERE CODCLI = :CODCLI " +
                                 (FConexaoJov->DriverName() == "FB" ? "WITH LOCK" : "FOR UPDATE"));
}

void TProcJovECommerce::ConfirmaGrupo(Gravacao& g) {
  if (g.grupo.empty() && g.clienteTravado.empty()) return;
  g.clienteTravado.clear();  // the commit releases the locks
  g.inicioGrupo = std::chrono::steady_clock::now();
  try {
    FConexaoJov->CommitRetaining();
  } catch (const std::exception& e) {
    try {
      FConexaoJov->RollbackRetaining();
    } catch (const std::exception&) {
      // the commit's error is the one to report
    }
    for (const auto& [numero, chave] : g.grupo)
      RegistraLog("Erro ao dar Commit : " + std::string(e.what()) + " Pedido: " + numero +
                      " Pedido site: " + chave,
                  "E");
    g.grupo.clear();
    g.resposta = false;
    g.interrompida = true;
    return;
  }
  for (const auto& [numero, chave] : g.grupo)
    RegistraLog("Gravado o Pedido: " + numero + " Pedido site: " + chave, "I");
  g.grupo.clear();
}

// One CDSPedidos row.
void TProcJovECommerce::GravaPedido(Gravacao& g) {
  const data::ClientDataSet& ped = *FCDSPedidos;
  const bool mercos = Regras().chaveArtCli;
  g.chave = ped.FieldByName(mercos ? "ART_CLI" : "PED_CLI").AsString();
  g.chaveMsg = ped.FieldByName(mercos ? "RIS" : "PED_CLI").AsString();
  g.numero.clear();
  const std::string numeroPedido = ped.FieldByName("NUMERO").AsString();
  const std::string filtro = "NUMERO = " + rtl::QuotedStr(numeroPedido);
  for (data::ClientDataSet* cds : {FCDSPedido4.get(), FCDSPedReserva.get()}) {
    if (!cds->Active()) continue;
    cds->SetFilter(filtro);
    cds->SetFiltered(true);
  }
  auto grupoItens = g.itensPorPedido.find(numeroPedido);
  if (grupoItens == g.itensPorPedido.end()) {
    // Never written, so listed again next pass: said each time, as an all-zero order is.
    RegistraLog("Pedido sem itens, Pedido site: " + g.chave + " Não será gravado no ERP", "E");
    return;
  }
  g.itens = &grupoItens->second;
  data::ClientDataSet& itens = *FCDSPedItens;
  bool algumaQuantidade = false;
  for (size_t i = 0; i < g.itens->size() && !algumaQuantidade; ++i) {
    itens.SetRecNo((*g.itens)[i]);
    algumaQuantidade = itens.FieldByName("QTDE").AsFloat() != 0;
  }
  if (!algumaQuantidade) {
    RegistraLog("Pedido contém todas as quantidades zeradas, Pedido site: " + g.chave +
                    " Não será gravado no ERP",
                "E");
    return;
  }
  EscrevePedido(g);
}

// Reads the order's customer row and locks it until the group's commit, once per
// customer and group. An order whose customer is unknown is never written to another
// one: it is skipped and logged, and the pass answers false so that it is imported again.
bool TProcJovECommerce::LeClientePedido(Gravacao& g) {
  const std::string codCli = FCDSPedidos->FieldByName("CODCLI").AsString();
  g.clierp.clear();
  if (FCDSClientes->Active() && FCDSClientes->Locate("CODCLI", data::Value(codCli)))
    g.clierp = FCDSClientes->FieldByName("CLIERP").AsString();
  if (!g.clierp.empty()) {
    if (g.clienteTravado == g.clierp) return true;
    g.clienteTravado.clear();
    g.clientePedido.ParamByName("CODCLI").SetAsString(g.clierp);
    g.clientePedido.Open();
    if (!g.clientePedido.Eof()) {
      g.clienteTravado = g.clierp;
      return true;
    }
  }
  const std::string mensagem = "Cliente " + codCli +
                               " do pedido não encontrado. Pedido site: " + g.chaveMsg +
                               " Não será gravado no ERP";
  RegistraLog(mensagem, "E");
  GravaLogIntegracao(g.chaveMsg, NomePlataforma(), kEvento, mensagem, 1);
  g.resposta = false;
  return false;
}

void TProcJovECommerce::PreenchePedido(Gravacao& g) {
  const data::ClientDataSet& ped = *FCDSPedidos;
  const db::TJovQuery& cli = g.clientePedido;
  db::TJovQuery& q = g.pedido;
  q.Params().ClearValues();
  auto campo = [&ped](const char* nome) -> const data::Field& { return ped.FieldByName(nome); };
  auto texto = [&](const char* nome) { return campo(nome).AsString(); };
  auto doCliente = [&cli](const char* nome) { return cli.FieldByName(nome).AsString(); };
  auto define = [&q](const char* nome, const std::string& v) {
    q.ParamByName(nome).SetAsString(v);
  };
  auto primeiro = [](const std::string& v, const std::string& senao) {
    return v.empty() ? senao : v;
  };

  define("NUMERO", g.numero);
  define("CODCLI", doCliente("CODCLI"));
  const double consumos = cli.FieldByName("CONSUMOS").AsFloat();
  q.ParamByName("FATURA").SetAsInteger(consumos != 0 ? static_cast<int>(consumos) : 100);
  for (const char* nome : {"PER_DESC", "VLR_DESC", "FRETE"})
    q.ParamByName(nome).SetAsFloat(campo(nome).AsFloat());
  for (const char* nome : {"DT_EMISSAO", "DTDIGITA"})
    q.ParamByName(nome).SetAsDateTime(campo(nome).AsDateTime());
  if (Regras().representantePadrao) q.ParamByName("DT_ALTERA").SetAsDateTime(rtl::Now());
  q.ParamByName("ENTREGA").SetValue(
      campo(campo("ENTREGA").IsNull() ? "DT_EMISSAO" : "ENTREGA").Value());
  if (campo("DT_FATURA").IsNull())
    q.ParamByName("DT_FATURA").SetValue(q.ParamByName("DT_EMISSAO").Value());
  else
    q.ParamByName("DT_FATURA").SetValue(campo("DT_FATURA").Value());
  for (const char* nome : {"PED_CLI", "ART_CLI", "RIS", "OBS", "ID_TRANSACAO"})
    define(nome, texto(nome));
  define("DESCONTO", "0,00 0,00 0,00 0,00");
  define("FINANCEIRO", g.financeiro);
  define("BLOQUEIO", g.bloqueio);
  define("COLECAO", g.colecao);
  if (campo("COM1").AsFloat() != 0) {
    q.ParamByName("COM1").SetAsFloat(campo("COM1").AsFloat());
  } else {
    q.ParamByName("COM1").SetAsFloat(cli.FieldByName("COM1").AsFloat());
    q.ParamByName("COM2").SetAsFloat(cli.FieldByName("COM2").AsFloat());
  }
  define("CIF", campo("CIF").IsNull() ? "1" : texto("CIF"));
  define("PERIODO", "00");
  define("TAB_PRE2", "00");
  define("TAB_TRANS", primeiro(texto("TAB_TRANS"), doCliente("TRANSPORTE")));
  define("TAB_REDES", doCliente("REDESP"));
  define("PGTO", campo("PGTO").IsNull() ? "0" : texto("PGTO"));
  define("MOEDA", primeiro(texto("MOEDA"), "0"));
  define("SIT_DUP", primeiro(texto("SIT_DUP"), doCliente("SIT_DUP")));
  define("TIPO", "P");
  define("TAB_PRE", primeiro(texto("TAB_PRE"), g.regiaoPadrao));
  std::string codRep = texto("CODREP");
  const bool repPadrao = Regras().representantePadrao && FDadosPadraoPed.Find("CODREP") != nullptr;
  if (codRep.empty() && !repPadrao) codRep = doCliente("CODREP");
  define("CODREP", codRep);
}

// The order's rows under a savepoint: released into the group when the whole order was
// written, rolled back otherwise.
void TProcJovECommerce::EscrevePedido(Gravacao& g) {
  db::SavepointGuard pedido(*FConexaoJov, kSavepointPedido);
  ResultadoPedido resultado;
  try {
    resultado = GravaPedidoInteiro(g);
  } catch (...) {
    try {
      DesfazPedido(pedido, g);
    } catch (const std::exception&) {
      // the error that ends the write is the one to report
    }
    throw;
  }
  if (resultado == ResultadoPedido::Falhou) {
    DesfazPedido(pedido, g);
    g.resposta = false;
    MantemNaJanela(FCDSPedidos->FieldByName("DT_EMISSAO").AsDateTime());
    return;
  }
  pedido.Release();  // an order found written already leaves nothing but the lock
  if (resultado == ResultadoPedido::Gravado) g.grupo.emplace_back(g.numero, g.chaveMsg);
}

TProcJovECommerce::ResultadoPedido TProcJovECommerce::GravaPedidoInteiro(Gravacao& g) {
  g.lote.Clear();  // what an order before this one queued and never sent
  g.falhasLote.clear();
  if (!LeClientePedido(g)) return ResultadoPedido::Falhou;
  // Looked up under the customer's lock: a pass running at the same time, or one that
  // wrote this order before a crash, has then either committed it (found here) or must
  // wait for this one.
  std::string existente;
  if (BuscaPedido(g.chave, g.clierp, existente)) return ResultadoPedido::JaExiste;
  PreveCodigos(DBLocal("PEDIDO"), "NUMERO", FCDSPedidos->RecordCount() - FCDSPedidos->RecNo() + 1);
  ProximoCodigo(DBLocal("PEDIDO"), "NUMERO", g.numero, 5);
  PreenchePedido(g);
  AplicaDadosPadrao(FDadosPadraoPed, g.pedido, "FDadosPadraoPed");
  RegistraLog("Inicia a Gravação do Pedido: " + g.numero + " Pedido site: " + g.chaveMsg, "I");
  ResultadoPedido capa = GravaCapaPedido(g);
  if (capa != ResultadoPedido::Gravado) return capa;
  const RegrasGravacao regras = Regras();
  if (regras.comissoes && !GravaComissaoPedido(g)) return ResultadoPedido::Falhou;
  if (regras.pedido4 && !GravaPedido4(g)) return ResultadoPedido::Falhou;
  if (!GravaItens(g)) return ResultadoPedido::Falhou;
  if (regras.reservas && !GravaReservas(g)) return ResultadoPedido::Falhou;
  if (!GravaLogPedido(g)) return ResultadoPedido::Falhou;
  g.lote.ReleaseAtEnd(kSavepointPedido);  // on PostgreSQL with the rows: one round trip less
  if (!EnviaLote(g)) return ResultadoPedido::Falhou;
  return ResultadoPedido::Gravado;
}

// The rows the order queued, sent together; the row that failed reports its failure.
bool TProcJovECommerce::EnviaLote(Gravacao& g) {
  auto falhas = std::move(g.falhasLote);
  g.falhasLote.clear();
  try {
    g.lote.Run(*FConexaoJov);
    return true;
  } catch (const db::BatchError& e) {
    if (e.Index() < falhas.size())
      falhas[e.Index()](e);
    else  // the savepoint's release at the end
      RegistraLog("Erro na Gravação do Pedido: " + g.numero + " Pedido site: " + g.chaveMsg +
                      " Erro : " + e.what(),
                  "E");
    return false;
  }
}

// Queued with the order's other rows: its failure is reported when the batch runs.
TProcJovECommerce::ResultadoPedido TProcJovECommerce::GravaCapaPedido(Gravacao& g) {
  const std::string descricao =
      Regras().chaveArtCli ? "Nao foi possivel gravar o pedido " + g.numero + " Pedido API " +
                                 g.pedido.ParamByName("RIS").AsString() + " Excecao: "
                           : "Nao foi possivel gravar o pedido. Pedido API " +
                                 g.pedido.ParamByName("PED_CLI").AsString() + " Excecao: ";
  auto falha = [this, &g, descricao](const std::exception& e) {
    RegistraLog("Erro na Gravação do Pedido (Capa): " + g.numero + " Pedido site: " + g.chaveMsg +
                    " Erro : " + e.what(),
                "E");
    GravaLogIntegracao(g.numero, NomePlataforma(), kEvento, descricao + e.what(), 1);
  };
  try {
    g.Enfileira(g.pedido, falha);
    return ResultadoPedido::Gravado;
  } catch (const std::exception& e) {
    falha(e);
    return ResultadoPedido::Falhou;
  }
}

// The order's LOG_INTEGRACAO row, on the pass's connection inside the order's savepoint:
// the order and its row are committed together or not at all.
bool TProcJovECommerce::GravaLogPedido(Gravacao& g) {
  auto falha = [this](const std::exception& e) {
    RegistraLog(std::string("Não foi possível gravar o Log do E-Commerce. Exceção ") + e.what(),
                "E");
  };
  try {
    if (ExisteLogIntegracao()) {
      PreencheLogIntegracao(g.logPedido, g.numero, NomePlataforma(), kEvento,
                            "Gravado o Pedido. Pedido API: " + g.chaveMsg, 0);
      g.Enfileira(g.logPedido, falha);
    }
    return true;
  } catch (const std::exception& e) {
    falha(e);
    return false;
  }
}

bool TProcJovECommerce::GravaComissaoPedido(Gravacao& g) {
  auto falha = [this, &g](const std::exception& e) {
    RegistraLog("Erro na Gravação da Commissão do Pedido: " + g.numero +
                    " Pedido site: " + g.chaveMsg + " Erro : " + e.what(),
                "E");
  };
  try {
    auto q = NovaQuery();
    q->SQL().Add("INSERT INTO " + DBLocal("PED_COM") + " ( ");
    q->SQL().Add("NUMERO, CODREP, COM1, COM2");
    q->SQL().Add(") VALUES (");
    q->SQL().Add(":NUMERO, :CODREP, :COM1, :COM2)");
    for (const char* nome : {"NUMERO", "CODREP", "COM1"})
      q->ParamByName(nome).SetValue(g.pedido.ParamByName(nome).Value());
    q->ParamByName("COM2").SetAsFloat(0);
    g.Enfileira(*q, falha);
    return true;
  } catch (const std::exception& e) {
    falha(e);
    return false;
  }
}

bool TProcJovECommerce::GravaPedido4(Gravacao& g) {
  bool atualiza = false;
  auto falha = [this, &g](bool atualizacao) {
    return [this, &g, atualizacao](const std::exception& e) {
      RegistraLog(std::string(atualizacao ? "Erro na Atualização da Observação da Pedido4: "
                                          : "Erro na Gravação da Observação da Pedido4: ") +
                      g.numero + " Pedido site: " + g.chaveMsg + " Erro : " + e.what(),
                  "E");
    };
  };
  try {
    atualiza = ExistePedido4(g.numero);
    auto q = NovaQuery();
    if (atualiza) {
      q->SQL().Add("UPDATE " + DBLocal("PEDIDO4"));
      q->SQL().Add("SET OBSERVACAO2 = :OBSERVACAO2");
      q->SQL().Add("WHERE NUMERO = :NUMERO");
    } else {
      q->SQL().Add("INSERT INTO " + DBLocal("PEDIDO4") + " ( ");
      q->SQL().Add("NUMERO, OBSERVACAO2");
      q->SQL().Add(") VALUES (");
      q->SQL().Add(":NUMERO, :OBSERVACAO2)");
    }
    q->ParamByName("NUMERO").SetAsString(g.numero);
    if (!FCDSPedido4->IsEmpty())
      q->ParamByName("OBSERVACAO2").SetAsMemo(FCDSPedido4->FieldByName("OBSERVACAO2").AsString());
    g.Enfileira(*q, falha(atualiza));
    return true;
  } catch (const std::exception& e) {
    falha(atualiza)(e);
    return false;
  }
}

bool TProcJovECommerce::GravaReservas(Gravacao& g) {
  data::ClientDataSet& reservas = *FCDSPedReserva;
  if (!reservas.Active()) return true;
  auto falha = [this, &g](const std::exception& e) {
    RegistraLog("Erro na Gravação dos dados da Ped Reserva: " + g.numero +
                    " Pedido site: " + g.chaveMsg + " Erro : " + e.what(),
                "E");
  };
  for (reservas.First(); !reservas.Eof(); reservas.Next()) {
    try {
      db::TJovQuery& q = g.reserva;
      NovoTexto(q, FSQLPedReservaInsert);
      if (FConexaoJov->DriverName() == "Ora")
        TipaParametros(g, q, DBLocal("PED_RESERVA"), reservas);
      q.ParamByName("NUMERO").SetValue(g.pedido.ParamByName("NUMERO").Value());
      for (const char* nome : {"CODIGO", "COR", "TAM", "DEPOSITO", "LOTE"})
        q.ParamByName(nome).SetAsString(reservas.FieldByName(nome).AsString());
      q.ParamByName("RESERVA").SetAsInteger(reservas.FieldByName("RESERVA").AsInteger());
      q.ParamByName("QTDE").SetAsFloat(reservas.FieldByName("QTDE").AsFloat());
      g.Enfileira(q, falha);
    } catch (const std::exception& e) {
      falha(e);
      return false;
    }
  }
  return true;
}

// While the rollback runs the group is not known to be whole: should it fail, the group
// is not committed.
void TProcJovECommerce::DesfazPedido(db::SavepointGuard& pedido, Gravacao& g) {
  g.grupoIntegro = false;
  g.clienteTravado.clear();  // a rollback to the savepoint may release the lock
  pedido.Rollback();
  g.grupoIntegro = true;
}

bool TProcJovECommerce::BuscaPedido(const std::string& Chave, const std::string& CodCli,
                                    std::string& Numero) {
  auto q = NovaQuery();
  q->SQL().Add("SELECT");
  q->SQL().Add("PED.NUMERO");
  q->SQL().Add("FROM " + DBLocal("PEDIDO") + " PED ");
  q->SQL().Add(Regras().chaveArtCli ? "WHERE PED.ART_CLI = :CHAVE" : "WHERE PED.PED_CLI = :CHAVE");
  q->SQL().Add("AND PED.CODCLI = :CODCLI");
  q->ParamByName("CHAVE").SetAsString(Chave);
  q->ParamByName("CODCLI").SetAsString(CodCli);
  q->Open();
  if (q->Eof()) return false;
  Numero = q->FieldByName("NUMERO").AsString();
  return true;
}

void TProcJovECommerce::BuscaRegiaoPadrao(std::string& Regiao) {
  auto q = NovaQuery();
  q->SQL().Add("SELECT REGIAO ");
  q->SQL().Add("FROM " + DBLocal("REGIAO"));
  q->SQL().Add("WHERE PADRAO = :PADRAO");
  q->ParamByName("PADRAO").SetAsString("S");
  q->Open();
  if (!q->Eof()) Regiao = q->FieldByName("REGIAO").AsString();
}
