#!/usr/bin/env python3
"""The names soapgen changes to make them legal C++, for single names and for every binding
description of the project."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import soapgen  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]


class LegalNames(unittest.TestCase):
    def test_cases(self):
        cases = [
            ('sku', 'sku'),
            ('name_', 'name_'),  # a member held with a trailing underscore stays so
            ('Fname_', 'Fname_'),
            ('name__Specified', 'name_Specified'),  # doubled underscores are reserved
            ('Ffile__Specified', 'Ffile_Specified'),
            ('delete', 'delete_'),  # keywords
            ('int', 'int_'),
            ('namespace', 'namespace_'),
            ('string_', 'string_'),
            ('_Value', 'x_Value'),  # underscore and capital: reserved
            ('Type', 'Type_'),  # names the generated classes already use
            ('SoapType', 'SoapType_'),
        ]
        for name, want in cases:
            with self.subTest(name=name):
                self.assertEqual(soapgen.legal(name), want)

    def test_a_name_taken_in_the_class_gets_an_underscore(self):
        self.assertEqual(soapgen.legal('filters', {'filters'}), 'filters_')


class RenamesOfTheBindings(unittest.TestCase):
    # Every binding: how many flag fields and stored tests of members ending in an
    # underscore lose their doubled underscore (F<name>__Specified, <name>__Specified), and
    # every other rename.
    TABLE = [
        ('src/magento/untMagentoSoap_Tarsi.soapdesc', 62, [
            'catalogProductBundleOptions.delete -> delete_',
            'catalogProductBundleSelections.delete -> delete_',
        ]),
        ('src/magento/untMagentoSOAPFenwa.soapdesc', 62, []),
        ('src/magento/untMagentoSoap.soapdesc', 52, []),
        ('src/magento/untMagentoSOAPDravi.soapdesc', 62, ['type int -> int_']),
        ('src/net/soap/SoapTestBinding.soapdesc', 2, []),
        ('src/net/soap/SoapRpcTestBinding.soapdesc', 0, []),
    ]

    def test_table(self):
        for desc, specified, others in self.TABLE:
            with self.subTest(desc=desc):
                b = soapgen.parse(ROOT / desc)
                names = soapgen.Names(b)
                for rec in b.records.values():
                    names.members(rec)
                renames = sorted(set(names.renamed))
                flags = [r for r in renames if r.endswith('_Specified')]
                self.assertEqual(len(flags), specified)
                for r in flags:
                    old, new = r.split('.', 1)[1].split(' -> ')
                    self.assertEqual(old.replace('__', '_'), new)
                self.assertEqual([r for r in renames if r not in flags], others)


if __name__ == '__main__':
    unittest.main()
