#!/usr/bin/env python3
"""Checks one quillo-cli --json document against docs/quillo-cli.schema.json.

usage: check_json.py SCHEMA DOCUMENT-FILE
Exit 0 when the document is valid for the verb it names, 1 with the reasons otherwise,
77 when python3-jsonschema is missing.
"""
import json
import os
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed (scripts/install-deps --test)")
    sys.exit(77)

schema_path, doc_path = sys.argv[1], sys.argv[2]
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
with open(doc_path, encoding="utf-8") as f:
    text = f.read()
try:
    doc = json.loads(text)
except ValueError as e:
    print(f"not JSON: {e}\n{text}")
    sys.exit(1)
verb = doc.get("verb") if isinstance(doc, dict) else None
# The verb's own definition, with the shared ones beside it; a word that is no verb was
# refused before any verb ran.
schema.pop("oneOf", None)
if verb in schema["$defs"]["verbs"]:
    schema["$ref"] = "#/$defs/verbs/" + verb
else:
    schema["$ref"] = "#/$defs/unknown_verb"
# The snapshot's members are defined by the schema beside this one, which it refers to.
with open(os.path.join(os.path.dirname(schema_path), "snapshot.schema.json"), encoding="utf-8") as f:
    snapshot = json.load(f)
from referencing import Registry, Resource

registry = Registry().with_resource("snapshot.schema.json", Resource.from_contents(snapshot))
validator = jsonschema.Draft202012Validator(schema, registry=registry)
errors = sorted(validator.iter_errors(doc), key=lambda e: list(e.path))
for e in errors:
    print("/".join(str(p) for p in e.path) + ": " + e.message)
sys.exit(1 if errors else 0)
