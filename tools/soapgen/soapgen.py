#!/usr/bin/env python3
"""Turns a SOAP binding description into C++ (one header, one or more sources).

Usage: soapgen.py [--renames] [--parts=N] DESCRIPTION OUTDIR

--renames lists the names that had to change to be legal C++.
--parts=N writes the classes into N sources (UNIT.cpp, UNIT_1.cpp ... UNIT_{N-1}.cpp), so
that a large binding compiles in parallel.

The description is a small text file:

    binding UNIT                      namespace of the generated code, unit name
    port NAME {GUID}                  the port interface
    namespace URI                     XML namespace of every type
    encoding UTF-8
    style document literal            or: style rpc encoded
    soapaction "TEXT"                 default SOAP action (absent: none registered)
    param OP PARAM [OPTIONS]          operation parameter registration
    param OP PARAM "XMLNAME"

followed by tables:

    | Record | Fields in order |
    | `name` [literal] | `field`?:type (XML "x"), ... |
    | `name` [ns="URI"] [ext="x"] | ... |       a class registered in another namespace,
                                                 under another XML type name
    | `name` [base=other] | |                    derives from other, adds no fields

    | Array type | Element | Item element name |
    | `name` [literal] | `record` or text | "item" or - |

    | Operation | Request fields | Response |
    | `op` | [`Wrapper`: ]fields or (no request) | type / `Wrapper`: type /
                                                   `Wrapper`: `result`?:type /
                                                   type, returned directly |

In rpc style an operation row holds the parameters and the return part's type (- for none).
A field is `name`, then ? when optional, :type when not text (int, double, single,
boolean, variant, a record or an array type), (XML "x") for another element name and
(unbounded) for an array written as repeated elements, (attribute) for a scalar written as
an attribute of the record's element, (content) for one written as the element's text.
"""

import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

SCALARS = {
    'text': ('Text', 'std::string'),
    'string': ('Text', 'std::string'),
    'int': ('Integer', 'int'),
    'double': ('Double', 'double'),
    'single': ('Single', 'float'),
    'boolean': ('Boolean', 'bool'),
    'variant': ('Variant', 'soap::Variant'),
}

CPP_KEYWORDS = set('''
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not
not_eq nullptr operator or or_eq private protected public register reinterpret_cast requires
return short signed sizeof static static_assert static_cast struct switch template this
thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
wchar_t while xor xor_eq final override import module
'''.split())
# Names the base class or the generated code already uses inside a record class.
RESERVED_MEMBERS = {'Type', 'Options', 'SetOptions', 'SetDestroyObserver', 'ReleaseOwned',
                    'SoapType', 'SoapMembers', 'DestroyObserver'}

FIELD_RE = re.compile(r'`(\w+)`(\?)?(?::(\w+))?(\?)?(?: \(XML "(\w+)"\))?'
                      r'(?: \((unbounded|attribute|content)\))?')


class DescriptionError(Exception):
    pass


def legal(name, taken=()):
    """The nearest legal C++ identifier for a name: reserved forms lose their doubled
    underscores, keywords get a trailing underscore."""
    out = name
    while '__' in out:
        out = out.replace('__', '_')
    if re.match(r'_[A-Z]', out):
        out = 'x' + out
    if out in CPP_KEYWORDS or out in RESERVED_MEMBERS or out in taken:
        out += '_'
    return out


@dataclass
class Field:
    name: str
    type: str
    optional: bool = False
    xml: str = None
    unbounded: bool = False
    form: str = 'element'  # or attribute, content (the element's own text)


@dataclass
class Record:
    name: str
    fields: list
    literal: bool = False
    wrapper: bool = False
    base: str = None  # record class it derives from (adds no members of its own)
    ns: str = None  # namespace other than the binding's
    ext: str = None  # external XML type name


@dataclass
class Array:
    name: str
    element: str  # None for text
    item: str
    literal: bool = False


@dataclass
class Operation:
    name: str
    request: str  # wrapper class or None
    shape: str  # Wrapper, Record, Array, Scalar, None
    result: str  # type name of the result (wrapper: the wrapper class)
    params: list = field(default_factory=list)  # rpc style


@dataclass
class Binding:
    unit: str = None
    port: str = None
    guid: str = None
    namespace: str = 'urn:Magento'
    encoding: str = 'UTF-8'
    style: str = 'document'
    soapaction: str = None
    params: list = field(default_factory=list)
    records: dict = field(default_factory=dict)
    arrays: dict = field(default_factory=dict)
    operations: list = field(default_factory=list)


def parse_fields(text, where):
    text = text.strip()
    if text in ('', '-', '(no request)'):
        return []
    out = []
    for part in text.split(', '):
        m = FIELD_RE.fullmatch(part.strip())
        if not m:
            raise DescriptionError('%s: cannot read field %r' % (where, part))
        name, q1, typ, q2, xml, form = m.groups()
        out.append(Field(name, typ or 'text', bool(q1 or q2), xml, form == 'unbounded',
                         form if form in ('attribute', 'content') else 'element'))
    return out


def parse_name_cell(cell):
    """`name` [mark] [key=value] ...: the name and a dict of marks (a bare mark maps to True)."""
    m = re.fullmatch(r'`(\w+)`((?: \[[^\]]+\])*)', cell.strip())
    if not m:
        raise DescriptionError('cannot read name %r' % cell)
    marks = {}
    for mark in re.findall(r'\[([^\]]+)\]', m.group(2)):
        key, eq, value = mark.partition('=')
        marks[key] = value.strip('"') if eq else True
    return m.group(1), marks


def add_record(b, rec, where):
    old = b.records.get(rec.name)
    if old:
        if [vars(f) for f in old.fields] != [vars(f) for f in rec.fields]:
            raise DescriptionError('%s: %s declared twice with other fields' % (where, rec.name))
        return
    b.records[rec.name] = rec


def parse_result(text, where):
    """(wrapper class or None, shape, type, optional)"""
    text = text.strip()
    m = re.fullmatch(r'(`\w+`|\w+), returned directly', text)
    if m:
        return None, None, m.group(1).strip('`'), False
    wrapper = None
    m = re.fullmatch(r'`(\w+)`: (.*)', text)
    if m:
        wrapper, text = m.group(1), m.group(2)
    m = re.fullmatch(r'`result`(\?)?:(\w+)', text)
    if m:
        return wrapper, 'Wrapper', m.group(2), bool(m.group(1))
    m = re.fullmatch(r'`?(\w+)`?', text)
    if not m:
        raise DescriptionError('%s: cannot read response %r' % (where, text))
    return wrapper, 'Wrapper', m.group(1), False


def parse_operation(b, cells, where):
    name = cells[0].strip('`')
    if b.style == 'rpc':
        ret = cells[2].strip().strip('`')
        op = Operation(name, None, 'None' if ret == '-' else '?', ret)
        op.params = parse_fields(cells[1], where)
        b.operations.append(op)
        return
    req_text = cells[1].strip()
    request = None
    if req_text != '(no request)':
        m = re.match(r'`(\w+)`: (.*)', req_text)
        request = m.group(1) if m else name + 'RequestParam'
        add_record(b, Record(request, parse_fields(m.group(2) if m else req_text, where),
                             literal=True, wrapper=True), where)
    wrapper, shape, typ, optional = parse_result(cells[2], where)
    if shape == 'Wrapper':
        wrapper = wrapper or name + 'ResponseParam'
        add_record(b, Record(wrapper, [Field('result', typ, optional)], literal=True,
                             wrapper=True), where)
        b.operations.append(Operation(name, request, 'Wrapper', wrapper))
    else:
        b.operations.append(Operation(name, request, '?', typ))


def parse(path):
    b = Binding()
    table = None
    for no, raw in enumerate(Path(path).read_text(encoding='utf-8').splitlines(), 1):
        where = '%s:%d' % (path, no)
        line = raw.strip()
        if not line or line.startswith('#'):
            table = None
            continue
        if line.startswith('|'):
            cells = [c.strip() for c in line.strip('|').split(' | ')]
            if cells[0] in ('Record', 'Array type', 'Operation'):
                table = cells[0]
                continue
            if set(line) <= set('|-'):
                continue
            if table == 'Record':
                name, marks = parse_name_cell(cells[0])
                add_record(b, Record(name, parse_fields(cells[1], where), 'literal' in marks,
                                     base=marks.get('base'), ns=marks.get('ns'),
                                     ext=marks.get('ext')), where)
            elif table == 'Array type':
                name, marks = parse_name_cell(cells[0])
                el = cells[1].strip('`')
                item = cells[2].strip('"') if cells[2] != '-' else None
                b.arrays[name] = Array(name, None if el == 'text' else el, item, 'literal' in marks)
            elif table == 'Operation':
                parse_operation(b, cells, where)
            else:
                raise DescriptionError('%s: table row outside a table' % where)
            continue
        table = None
        key, _, rest = line.partition(' ')
        if key == 'binding':
            b.unit = rest
        elif key == 'port':
            b.port, b.guid = rest.split()
        elif key == 'namespace':
            b.namespace = rest
        elif key == 'encoding':
            b.encoding = rest
        elif key == 'style':
            b.style = rest.split()[0]
        elif key == 'soapaction':
            b.soapaction = rest.strip('"')
        elif key == 'param':
            op, param, opts = rest.split(' ', 2)
            b.params.append((op, param, opts))
        else:
            raise DescriptionError('%s: unknown line %r' % (where, line))
    resolve(b)
    return b


def resolve(b):
    seen = set()
    for rec in b.records.values():
        if rec.base and (rec.base not in seen or rec.fields):
            raise DescriptionError('%s: its base %s must come first, and it adds no fields'
                                   % (rec.name, rec.base))
        seen.add(rec.name)
        for f in rec.fields:
            kind_of(b, f.type, '%s.%s' % (rec.name, f.name))
    for op in b.operations:
        if op.shape == '?':
            kind = kind_of(b, op.result, op.name)
            op.shape = {'Record': 'Record', 'Array': 'Array'}.get(kind, 'Scalar')
        for p in op.params:
            kind_of(b, p.type, op.name)


def kind_of(b, typ, where):
    if typ in SCALARS:
        return SCALARS[typ][0]
    if typ in b.records:
        return 'Record'
    if typ in b.arrays:
        return 'Array'
    raise DescriptionError('%s: unknown type %s' % (where, typ))


class Names:
    """C++ names of one binding: classes, array types and the members of each class."""

    def __init__(self, b):
        self.b = b
        self.renamed = []
        used = set()
        self.cls = {}
        for n in list(b.records) + list(b.arrays) + [b.port]:
            self.cls[n] = legal(n, used)
            used.add(self.cls[n])
            if self.cls[n] != n:
                self.renamed.append('type %s -> %s' % (n, self.cls[n]))

    def members(self, rec):
        """Per field: (property, value field, flag field, setter, stored test)."""
        taken = {self.cls[rec.name]}
        out = []
        for f in rec.fields:
            names = (legal(f.name, taken), legal('F' + f.name), legal('F%s_Specified' % f.name),
                     legal('Set' + f.name), legal(f.name + '_Specified'))
            wanted = (f.name, 'F' + f.name, 'F%s_Specified' % f.name, 'Set' + f.name,
                      f.name + '_Specified')
            for got, want in zip(names, wanted):
                if got in taken:
                    raise DescriptionError('%s: name %s used twice' % (rec.name, got))
                if got != want and (f.optional or want in (f.name, 'F' + f.name)):
                    self.renamed.append('%s.%s -> %s' % (rec.name, want, got))
                taken.add(got)
            out.append(names)
        return out

    def q(self, name):
        return '::%s::%s' % (self.b.unit, self.cls[name])

    def ctype(self, typ):
        if typ in SCALARS:
            return SCALARS[typ][1]
        if typ in self.b.records:
            return 'std::unique_ptr<%s>' % self.q(typ)
        return self.q(typ)

    def array_desc(self, name):
        return '::%s::array_types::%s' % (self.b.unit, self.cls[name])


def members_of(b, rec):
    """The fields that a record carries: its own, or its base's."""
    return members_of(b, b.records[rec.base]) if rec.base else rec.fields


def is_base(b, rec):
    return any(r.base == rec.name for r in b.records.values())


def owns_records(b, rec):
    if rec.base:
        return owns_records(b, b.records[rec.base])
    return any(kind_of(b, f.type, rec.name) == 'Record' or
               (f.type in b.arrays and b.arrays[f.type].element) for f in rec.fields)


def emit_header(b, n):
    o = ['// Generated by tools/soapgen from %s.soapdesc; do not edit.' % b.unit,
         '#pragma once', '#include <memory>', '#include <span>', '#include <string>', '',
         '#include "net/soap/Invokable.h"', '#include "net/soap/Remotable.h"',
         '#include "net/soap/Variant.h"', '', 'namespace %s {' % b.unit, '']
    for r in b.records:
        o.append('class %s;' % n.cls[r])
    o.append('')
    for a in b.arrays.values():
        el = 'soap::TextArray' if not a.element else 'soap::RecordArray<%s>' % n.q(a.element)
        o.append('using %s = %s;' % (n.cls[a.name], el))
    o += ['', 'namespace array_types {']
    for a in b.arrays.values():
        o.append('extern const soap::ArrayType %s;' % n.cls[a.name])
    o += ['}  // namespace array_types', '']
    for rec in b.records.values():
        o += emit_class_decl(b, n, rec)
    o += emit_port_decl(b, n)
    o += ['// Registers the port and every type with the SOAP runtime; runs once.',
          'void Register();',
          '// Every record class and array type of the binding, in declaration order.',
          'std::span<const soap::RecordType* const> Classes();',
          'std::span<const soap::ArrayType* const> ArrayTypes();', '',
          '}  // namespace %s' % b.unit, '']
    return '\n'.join(o)


def emit_class_decl(b, n, rec):
    c = n.cls[rec.name]
    if rec.base:
        return ['class %s : public %s {' % (c, n.cls[rec.base]), ' public:', '  %s();' % c,
                '  static const soap::RecordType SoapType;', '};', '']
    o = ['class %s : public soap::TRemotable {' % c, ' public:', '  %s();' % c]
    if owns_records(b, rec):
        o.append('  ~%s() override;' % c)
    priv = []
    for f, (prop, fld, flag, setter, test) in zip(rec.fields, n.members(rec)):
        t = n.ctype(f.type)
        kind = kind_of(b, f.type, rec.name)
        if kind == 'Record':
            view = '%s*' % n.q(f.type)
            o.append('  %s %s() const { return %s.get(); }' % (view, prop, fld))
        else:
            o.append('  const %s& %s() const { return %s; }' % (t, prop, fld))
        if f.optional:
            # Inline, so that only the accessors a program calls are compiled.
            if kind == 'Record':
                o.append('  // Takes the record; the one it replaces goes back to the caller.')
                o.append('  %s %s(%s v) {\n    %s.swap(v);\n    %s = true;\n    return v;\n  }'
                         % (t, setter, t, fld, flag))
            else:
                o.append('  void %s(%s v) {\n    %s = std::move(v);\n    %s = true;\n  }'
                         % (setter, t, fld, flag))
            o.append('  bool %s() const { return %s; }' % (test, flag))
        else:
            o.append('  %s& %s() { return %s; }' % (t, prop, fld))
        init = {'Integer': ' = 0', 'Double': ' = 0', 'Single': ' = 0', 'Boolean': ' = false'}
        priv.append('  %s %s%s;' % (t, fld, init.get(kind, '')))
        if f.optional:
            priv.append('  bool %s = false;' % flag)
    o += ['', '  static const soap::RecordType SoapType;', '', ' private:'] + priv
    if rec.fields or is_base(b, rec):
        o.append('\n protected:')
    if is_base(b, rec):
        o.append('  explicit %s(const soap::RecordType& type);' % c)
    if rec.fields:
        o.append('  static const soap::MemberInfo SoapMembers[];')
        o.append('  static void* SoapField(soap::TRemotable& r, std::size_t slot);')
    o += ['};', '']
    return o


def cpp_param(n, p):
    kind = kind_of(n.b, p.type, p.name)
    if kind == 'Record':
        return 'const %s* %s' % (n.q(p.type), legal(p.name))
    if kind in ('Integer', 'Double', 'Single', 'Boolean'):
        return '%s %s' % (n.ctype(p.type), legal(p.name))
    return 'const %s& %s' % (n.ctype(p.type), legal(p.name))


def signature(n, op, qualified_class=None):
    b = n.b
    if b.style == 'rpc':
        args = ', '.join(cpp_param(n, p) for p in op.params)
    else:
        args = 'const %s& parameters' % n.q(op.request) if op.request else ''
    if op.shape in ('Wrapper', 'Record'):
        ret = 'std::unique_ptr<%s>' % n.q(op.result)
    elif op.shape == 'None':
        ret = 'void'
    else:
        ret = n.ctype(op.result)
    name = op.name if not qualified_class else '%s::%s' % (qualified_class, op.name)
    return '%s %s(%s)' % (ret, legal(name) if not qualified_class else name, args)


def emit_port_decl(b, n):
    o = ['// Port %s %s: its operations, in the order of the service.' % (b.port, b.guid),
         'class %s : public soap::IInvokable {' % n.cls[b.port], ' public:',
         '  static const soap::InterfaceInfo& Info();']
    for op in b.operations:
        o.append('  virtual %s = 0;' % signature(n, op))
    o += ['};', '']
    return o


KIND = 'soap::MemberKind::'


def member_entry(b, n, rec, f, names):
    kind = kind_of(b, f.type, rec.name)
    record = '&%s::SoapType' % n.q(f.type) if kind == 'Record' else 'nullptr'
    array = '&%s' % n.array_desc(f.type) if kind == 'Array' else 'nullptr'
    form = ', soap::MemberForm::%s' % f.form.capitalize() if f.form != 'element' else ''
    return ('  {"%s", "%s", %s%s, %s, %s, %s, %s%s},'
            % (f.name, names[1], KIND, kind, str(f.optional).lower(),
               str(f.unbounded).lower(), record, array, form))


def field_function(c, rec, members):
    """The class's field function: slot 2*i is member i's value, 2*i+1 its flag."""
    o = ['void* %s::SoapField(soap::TRemotable& r, std::size_t slot) {' % c,
         '  auto& self = static_cast<%s&>(r);' % c, '  switch (slot) {']
    for i, (f, names) in enumerate(zip(rec.fields, members)):
        o.append('    case %d: return &self.%s;' % (2 * i, names[1]))
        if f.optional:
            o.append('    case %d: return &self.%s;' % (2 * i + 1, names[2]))
    o += ['  }', '  return nullptr;', '}']
    return o


def emit_class_def(b, n, rec):
    c = n.cls[rec.name]
    if rec.base:
        base = n.cls[rec.base]
        span, field = (('%s::SoapMembers' % base, '&%s::SoapField' % base)
                       if members_of(b, rec) else ('{}', '&soap::NoFields'))
        return ['constinit const soap::RecordType %s::SoapType = soap::MakeRecordType<%s>(\n'
                '    "%s", kUnit, %s, %s, %s, &%s::SoapType);'
                % (c, c, rec.name, span, field, str(owns_records(b, rec)).lower(), base),
                '%s::%s() : %s(SoapType) {}' % (c, c, base), '']
    members = n.members(rec)
    o = []
    if rec.fields:
        o.append('const soap::MemberInfo %s::SoapMembers[] = {' % c)
        o += [member_entry(b, n, rec, f, m) for f, m in zip(rec.fields, members)]
        o.append('};')
        o += field_function(c, rec, members)
    span, field = ('SoapMembers', '&SoapField') if rec.fields else ('{}', '&soap::NoFields')
    o.append('constinit const soap::RecordType %s::SoapType = soap::MakeRecordType<%s>(\n'
             '    "%s", kUnit, %s, %s, %s);' % (c, c, rec.name, span, field,
                                               str(owns_records(b, rec)).lower()))
    body = ' SetOptions(soap::SerializationOptions{true}); ' if rec.literal else ''
    o.append('%s::%s() : soap::TRemotable(SoapType) {%s}' % (c, c, body))
    if is_base(b, rec):
        o.append('%s::%s(const soap::RecordType& type) : soap::TRemotable(type) {%s}'
                 % (c, c, body))
    if owns_records(b, rec):
        o.append('%s::~%s() { ReleaseOwned(); }' % (c, c))
    o.append('')
    return o


def emit_array_def(b, n, a):
    c = n.cls[a.name]
    if a.element:
        return ['constinit const soap::ArrayType %s =\n'
                '    soap::MakeRecordArrayType("%s", kUnit, %s::SoapType);'
                % (c, a.name, n.q(a.element))]
    return ['constinit const soap::ArrayType %s = soap::MakeTextArrayType("%s", kUnit);'
            % (c, a.name)]


def op_entry(b, n, op, i):
    params = 'kParams%d' % i if op.params else '{}'
    req = '&%s::SoapType' % n.q(op.request) if op.request else 'nullptr'
    kind = kind_of(b, op.result, op.name) if op.shape != 'None' else 'Text'
    rec = '&%s::SoapType' % n.q(op.result) if op.shape in ('Wrapper', 'Record') else 'nullptr'
    arr = '&%s' % n.array_desc(op.result) if op.shape == 'Array' else 'nullptr'
    return ('    {"%s", %s, soap::ResultShape::%s, %s%s, %s, %s, %s},'
            % (op.name, req, op.shape, KIND, kind, rec, arr, params))


def part_entry(b, n, p):
    kind = kind_of(b, p.type, p.name)
    rec = '&%s::SoapType' % n.q(p.type) if kind == 'Record' else 'nullptr'
    arr = '&%s' % n.array_desc(p.type) if kind == 'Array' else 'nullptr'
    return '{"%s", %s%s, %s, %s}' % (p.name, KIND, kind, rec, arr)


def proxy_method(b, n, op, i, proxy):
    o = ['  %s override {' % signature(n, op)]
    if b.style == 'rpc' and op.shape == 'Record':
        # The runtime fills the slot: a new record, or none for a nil return part.
        o.append('    std::unique_ptr<%s> result;' % n.q(op.result))
        target = '&result'
    elif op.shape in ('Wrapper', 'Record'):
        o.append('    auto result = std::make_unique<%s>();' % n.q(op.result))
        target = 'result.get()'
    elif op.shape == 'None':
        target = 'nullptr'
    else:
        o.append('    %s result{};' % n.ctype(op.result))
        target = '&result'
    if b.style == 'rpc':
        args = []
        for p in op.params:
            if kind_of(b, p.type, p.name) == 'Record':
                args.append('static_cast<const soap::TRemotable*>(%s)' % legal(p.name))
            else:
                args.append('&%s' % legal(p.name))
        o.append('    const void* const args[] = {%s};' % ', '.join(args) if args else
                 '    std::span<const void* const> args;')
        o.append('    rio_.InvokeRpc(Info(), kOperations[%d], args, %s);' % (i, target))
    else:
        req = '&parameters' if op.request else 'nullptr'
        o.append('    rio_.Invoke(Info(), kOperations[%d], %s, %s);' % (i, req, target))
    if op.shape != 'None':
        o.append('    return result;')
    o.append('  }')
    return o


def registration_order(b):
    """Classes in declaration order, each array type right before its first user."""
    done, out = set(), []
    for rec in b.records.values():
        for f in rec.fields:
            if f.type in b.arrays and f.type not in done:
                done.add(f.type)
                out.append(('array', f.type))
        out.append(('class', rec.name))
    out += [('array', a) for a in b.arrays if a not in done]
    return out


def member_options(b, f):
    opts = []
    if f.xml:
        opts.append('ExtName="%s"' % f.xml)
    if f.type in b.arrays and not f.unbounded and b.arrays[f.type].item:
        opts.append('ArrayItemName="%s"' % b.arrays[f.type].item)
    return '[%s]' % ', '.join(opts) if opts else None


def type_steps(b, n):
    """The type registration as a table: the steps in order, each class directly followed by
    its member registrations and its options."""
    step = 'soap::TypeRegistration::Step::'
    o = ['namespace {', 'constinit const soap::TypeRegistration kTypeSteps[] = {']
    for what, name in registration_order(b):
        if what == 'array':
            a = n.array_desc(name)
            o.append('    {%sArray, nullptr, &%s, kNamespace, "%s", {}},' % (step, a, name))
            if b.arrays[name].literal:
                o.append('    {%sOptions, nullptr, &%s, {}, {}, {}},' % (step, a))
            continue
        rec = b.records[name]
        t = '&%s::SoapType' % n.q(name)
        ns = '"%s"' % rec.ns if rec.ns else 'kNamespace'
        o.append('    {%sClass, %s, nullptr, %s, "%s", "%s"},' % (step, t, ns, name, rec.ext or ''))
        for f in rec.fields:
            opts = member_options(b, f)
            if opts:
                o.append('    {%sMember, %s, nullptr, {}, "%s", R"(%s)"},' % (step, t, f.name, opts))
        if rec.literal:
            o.append('    {%sOptions, %s, nullptr, {}, {}, {}},' % (step, t))
    o += ['};', '}  // namespace', '']
    return o


def emit_register(b, n):
    port = n.q(b.port)
    o = type_steps(b, n) + ['void Register() {', '  static std::once_flag once;', '  std::call_once(once, [] {',
         '    auto& inv = soap::InvokableRegistry::Instance();',
         '    auto& types = soap::TypeRegistry::Instance();',
         '    const soap::InterfaceInfo& port = %s::Info();' % port,
         '    inv.RegisterInterface(port, kNamespace, "%s", "", "");' % b.encoding]
    if b.soapaction is not None:
        o.append('    inv.RegisterDefaultSOAPAction(port, "%s");' % b.soapaction)
    if b.style == 'document':
        o.append('    inv.RegisterInvokeOptions(port, soap::InvokeOption::Document);')
        o.append('    inv.RegisterInvokeOptions(port, soap::InvokeOption::Literal);')
    for op, param, opts in b.params:
        if opts.startswith('"'):
            o.append('    inv.RegisterParamInfo(port, "%s", "%s", %s, "");' % (op, param, opts))
        else:
            o.append('    inv.RegisterParamInfo(port, "%s", "%s", "", R"(%s)");' % (op, param, opts))
    o.append('    types.RegisterAll(kTypeSteps);')
    o += ['  });', '}', '']
    return o


def prologue(b, extra_includes=(), main=False):
    o = ['// Generated by tools/soapgen from %s.soapdesc; do not edit.' % b.unit,
         '#include "%s.h"' % b.unit, '']
    o += ['#include %s' % i if i else '' for i in extra_includes]
    o += ['', 'namespace %s {' % b.unit, '', 'namespace {',
          'constexpr std::string_view kUnit = "%s";' % b.unit]
    if main:
        o.append('constexpr std::string_view kNamespace = "%s";' % b.namespace)
    return o + ['}  // namespace', '']


def chunks(b, parts):
    """Records split into parts of about equal size, in order; a derived class stays with
    its base, whose member table it shares."""
    recs = list(b.records.values())
    weight = [len(r.fields) + 4 for r in recs]
    total, done, out = sum(weight), 0, [[] for _ in range(parts)]
    where = {}
    for r, w in zip(recs, weight):
        k = where[r.base] if r.base else min(parts - 1, done * parts // total)
        where[r.name] = k
        out[k].append(r)
        done += w
    return out


def emit_sources(b, n, parts):
    """The binding's sources: the main one (arrays, port, registration) holding the first
    part of the classes, then one source per further part."""
    groups = chunks(b, parts)
    o = prologue(b, ['<mutex>', '', '"net/soap/InvokableRegistry.h"',
                     '"net/soap/RemoteInterface.h"', '"net/soap/TypeRegistry.h"'], main=True)
    o += ['namespace array_types {']
    for a in b.arrays.values():
        o += emit_array_def(b, n, a)
    o += ['}  // namespace array_types', '']
    for rec in groups[0]:
        o += emit_class_def(b, n, rec)
    o += emit_port_def(b, n)
    o += emit_register(b, n)
    o += ['std::span<const soap::RecordType* const> Classes() {',
          '  static const soap::RecordType* const all[] = {']
    o += ['      &%s::SoapType,' % n.q(r) for r in b.records]
    o += ['  };', '  return all;', '}', '',
          'std::span<const soap::ArrayType* const> ArrayTypes() {',
          '  static const soap::ArrayType* const all[] = {']
    o += ['      &%s,' % n.array_desc(a) for a in b.arrays]
    o += ['  };', '  return all;', '}', '', '}  // namespace %s' % b.unit, '']
    out = [('%s.cpp' % b.unit, '\n'.join(o))]
    for k, group in enumerate(groups[1:], 1):
        o = prologue(b)
        for rec in group:
            o += emit_class_def(b, n, rec)
        o += ['}  // namespace %s' % b.unit, '']
        out.append(('%s_%d.cpp' % (b.unit, k), '\n'.join(o)))
    return out


def emit_port_def(b, n):
    pc = n.cls[b.port]
    proxy = pc + 'Proxy'
    o = ['namespace {', '']
    for i, op in enumerate(b.operations):
        if op.params:
            o.append('constexpr soap::PartInfo kParams%d[] = {%s};'
                     % (i, ', '.join(part_entry(b, n, p) for p in op.params)))
    o.append('constinit const soap::OperationInfo kOperations[] = {')
    o += [op_entry(b, n, op, i) for i, op in enumerate(b.operations)]
    o += ['};', '',
          '// The port implemented over the remote interface object.',
          'class %s final : public %s {' % (proxy, pc), ' public:',
          '  explicit %s(soap::RemoteInterface& rio) : rio_(rio) {}' % proxy]
    for i, op in enumerate(b.operations):
        o += proxy_method(b, n, op, i, proxy)
    o += ['', ' private:', '  soap::RemoteInterface& rio_;', '};', '',
          'std::unique_ptr<soap::IInvokable> Bind(soap::RemoteInterface& rio) {',
          '  return std::make_unique<%s>(rio);' % proxy, '}', '', '}  // namespace', '',
          'const soap::InterfaceInfo& %s::Info() {' % pc,
          '  static constexpr soap::InterfaceInfo info{"%s", kUnit, "%s", kOperations, &Bind};'
          % (b.port, b.guid),
          '  return info;', '}', '']
    return o


def main():
    args = sys.argv[1:]
    renames = '--renames' in args
    parts = 1
    for a in list(args):
        if a.startswith('--parts='):
            parts = int(a.split('=', 1)[1])
    args = [a for a in args if not a.startswith('--')]
    if len(args) != 2 or parts < 1:
        sys.exit(__doc__)
    try:
        b = parse(args[0])
    except DescriptionError as e:
        sys.exit('soapgen: %s' % e)
    n = Names(b)
    out = Path(args[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, text in [('%s.h' % b.unit, emit_header(b, n))] + emit_sources(b, n, parts):
        path = out / name
        if not path.exists() or path.read_text(encoding='utf-8') != text:
            path.write_text(text, encoding='utf-8')
    if renames:
        for r in sorted(set(n.renamed)):
            print('%s: %s' % (b.unit, r))


if __name__ == '__main__':
    main()
