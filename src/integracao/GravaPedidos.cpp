// Writing imported orders. Each order is written whole or not at all: its rows go in
// under a savepoint and are committed together; a failure undoes them, the order is not
// logged as written, and the pass answers false so that the platform is not told and the
// next pass imports it again.
#include <exception>

#include "integracao/Gravacao.h"
#include "integracao/TProcJovECommerce.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovDatabase.h"
#include "rtl/Strings.h"

namespace {

constexpr const char* kSavepointPedido = "JOV_PEDIDO";
constexpr const char* kEvento = "Importando Pedido";

}  // namespace

void TProcJovECommerce::GravaPedidos(Gravacao& g) {
  if (!FCDSPedidos->Active()) return;
  for (FCDSPedidos->First(); !FCDSPedidos->Eof(); FCDSPedidos->Next()) GravaPedido(g);
}

// One CDSPedidos row.
void TProcJovECommerce::GravaPedido(Gravacao& g) {
  const data::ClientDataSet& ped = *FCDSPedidos;
  const bool mercos = Regras().chaveArtCli;
  g.chave = ped.FieldByName(mercos ? "ART_CLI" : "PED_CLI").AsString();
  g.chaveMsg = ped.FieldByName(mercos ? "RIS" : "PED_CLI").AsString();
  const std::string filtro = "NUMERO = " + rtl::QuotedStr(ped.FieldByName("NUMERO").AsString());
  for (data::ClientDataSet* cds : {FCDSPedItens.get(), FCDSPedido4.get(), FCDSPedReserva.get()}) {
    if (!cds->Active()) continue;
    cds->SetFilter(filtro);
    cds->SetFiltered(true);
  }
  data::ClientDataSet& itens = *FCDSPedItens;
  if (!itens.Active() || itens.IsEmpty()) return;
  bool algumaQuantidade = false;
  for (itens.First(); !itens.Eof() && !algumaQuantidade; itens.Next())
    algumaQuantidade = itens.FieldByName("QTDE").AsFloat() != 0;
  if (!algumaQuantidade) {
    RegistraLog("Pedido contém todas as quantidades zeradas, Pedido site: " + g.chave +
                    " Não será gravado no ERP",
                "E");
    return;
  }
  if (!LeClientePedido(g)) return;
  std::string existente;
  if (BuscaPedido(g.chave, g.clierp, existente)) return;
  ProximoCodigo(DBLocal("PEDIDO"), "NUMERO", g.numero, 5);
  NovoTexto(g.pedido, FSQLPedInsert);
  TipaParametros(g, g.pedido, DBLocal("PEDIDO"), ped);
  PreenchePedido(g);
  AplicaDadosPadrao(FDadosPadraoPed, g.pedido, "FDadosPadraoPed");
  EscrevePedido(g);
}

// Positions CDSClientes on the order's customer and reads its ENTIDADE row. An order
// whose customer is unknown is never written to another one: it is skipped and logged,
// and the pass answers false so that it is imported again.
bool TProcJovECommerce::LeClientePedido(Gravacao& g) {
  const std::string codCli = FCDSPedidos->FieldByName("CODCLI").AsString();
  g.clierp.clear();
  if (FCDSClientes->Active() && FCDSClientes->Locate("CODCLI", data::Value(codCli)))
    g.clierp = FCDSClientes->FieldByName("CLIERP").AsString();
  if (!g.clierp.empty()) {
    g.leCliente.ParamByName("CODCLI").SetAsString(g.clierp);
    g.leCliente.Open();
    if (!g.leCliente.Eof()) return true;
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
  const db::TJovQuery& cli = g.leCliente;
  db::TJovQuery& q = g.pedido;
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
  if (Regras().representantePadrao)
    q.ParamByName("DT_ALTERA").SetAsDateTime(rtl::Now());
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

// The order's rows under a savepoint, committed together.
void TProcJovECommerce::EscrevePedido(Gravacao& g) {
  RegistraLog("Inicia a Gravação do Pedido: " + g.numero + " Pedido site: " + g.chaveMsg, "I");
  FConexaoJov->Savepoint(kSavepointPedido);
  ResultadoPedido resultado = GravaPedidoInteiro(g);
  if (resultado == ResultadoPedido::Gravado) {
    try {
      FConexaoJov->CommitRetaining();
    } catch (const std::exception& e) {
      RegistraLog("Erro ao dar Commit : " + std::string(e.what()) + " Pedido: " + g.numero +
                      " Pedido site: " + g.chaveMsg,
                  "E");
      resultado = ResultadoPedido::Falhou;
    }
  }
  if (resultado != ResultadoPedido::Gravado) DesfazPedido();
  if (resultado == ResultadoPedido::Falhou) g.resposta = false;
  if (resultado != ResultadoPedido::Gravado) return;
  RegistraLog("Gravado o Pedido: " + g.numero + " Pedido site: " + g.chaveMsg, "I");
  GravaLogIntegracao(g.numero, NomePlataforma(), kEvento,
                     "Gravado o Pedido. Pedido API: " + g.chaveMsg, 0);
}

TProcJovECommerce::ResultadoPedido TProcJovECommerce::GravaPedidoInteiro(Gravacao& g) {
  ResultadoPedido capa = GravaCapaPedido(g);
  if (capa != ResultadoPedido::Gravado) return capa;
  const RegrasGravacao regras = Regras();
  if (regras.comissoes && !GravaComissaoPedido(g)) return ResultadoPedido::Falhou;
  if (regras.pedido4 && !GravaPedido4(g)) return ResultadoPedido::Falhou;
  if (!GravaItens(g)) return ResultadoPedido::Falhou;
  if (regras.reservas && !GravaReservas(g)) return ResultadoPedido::Falhou;
  return ResultadoPedido::Gravado;
}

// The header, after the customer's row has been locked and the order looked for again:
// a pass running at the same time, or one that wrote this order before a crash, has
// then either committed it (found here) or must wait for this one.
TProcJovECommerce::ResultadoPedido TProcJovECommerce::GravaCapaPedido(Gravacao& g) {
  try {
    auto trava = NovaQuery();
    trava->SQL().Add("SELECT CODCLI FROM " + DBLocal("ENTIDADE"));
    trava->SQL().Add("WHERE CODCLI = :CODCLI");
    trava->SQL().Add(FConexaoJov->DriverName() == "FB" ? "WITH LOCK" : "FOR UPDATE");
    trava->ParamByName("CODCLI").SetAsString(g.clierp);
    trava->Open();
    std::string existente;
    if (BuscaPedido(g.chave, g.clierp, existente)) return ResultadoPedido::JaExiste;
    g.pedido.ExecSQL();
    return ResultadoPedido::Gravado;
  } catch (const std::exception& e) {
    RegistraLog("Erro na Gravação do Pedido (Capa): " + g.numero + " Pedido site: " + g.chaveMsg +
                    " Erro : " + e.what(),
                "E");
    const std::string descricao =
        Regras().chaveArtCli
            ? "Nao foi possivel gravar o pedido " + g.numero + " Pedido API " +
                  g.pedido.ParamByName("RIS").AsString() + " Excecao: " + e.what()
            : "Nao foi possivel gravar o pedido. Pedido API " +
                  g.pedido.ParamByName("PED_CLI").AsString() + " Excecao: " + e.what();
    GravaLogIntegracao(g.numero, NomePlataforma(), kEvento, descricao, 1);
    return ResultadoPedido::Falhou;
  }
}

bool TProcJovECommerce::GravaComissaoPedido(Gravacao& g) {
  try {
    auto q = NovaQuery();
    q->SQL().Add("INSERT INTO " + DBLocal("PED_COM") + " ( ");
    q->SQL().Add("NUMERO, CODREP, COM1, COM2");
    q->SQL().Add(") VALUES (");
    q->SQL().Add(":NUMERO, :CODREP, :COM1, :COM2)");
    for (const char* nome : {"NUMERO", "CODREP", "COM1"})
      q->ParamByName(nome).SetValue(g.pedido.ParamByName(nome).Value());
    q->ParamByName("COM2").SetAsFloat(0);
    q->ExecSQL();
    return true;
  } catch (const std::exception& e) {
    RegistraLog("Erro na Gravação da Commissão do Pedido: " + g.numero +
                    " Pedido site: " + g.chaveMsg + " Erro : " + e.what(),
                "E");
    return false;
  }
}

bool TProcJovECommerce::GravaPedido4(Gravacao& g) {
  bool atualiza = false;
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
    q->ExecSQL();
    return true;
  } catch (const std::exception& e) {
    RegistraLog(std::string(atualiza ? "Erro na Atualização da Observação da Pedido4: "
                                     : "Erro na Gravação da Observação da Pedido4: ") +
                    g.numero + " Pedido site: " + g.chaveMsg + " Erro : " + e.what(),
                "E");
    return false;
  }
}

bool TProcJovECommerce::GravaReservas(Gravacao& g) {
  data::ClientDataSet& reservas = *FCDSPedReserva;
  if (!reservas.Active()) return true;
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
      q.ExecSQL();
    } catch (const std::exception& e) {
      RegistraLog("Erro na Gravação dos dados da Ped Reserva: " + g.numero +
                      " Pedido site: " + g.chaveMsg + " Erro : " + e.what(),
                  "E");
      return false;
    }
  }
  return true;
}

// Everything before the order's savepoint is committed, so when the savepoint is gone (on
// PostgreSQL a failed statement rolls the transaction back) a rollback undoes the same.
void TProcJovECommerce::DesfazPedido() {
  try {
    FConexaoJov->RollbackToSavepoint(kSavepointPedido);
  } catch (const std::exception&) {
    FConexaoJov->RollbackRetaining();
  }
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
