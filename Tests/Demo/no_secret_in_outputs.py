"""Runs Tools/run-demo into a scratch folder and searches everything it wrote and printed for the
run's secrets: the access and refresh tokens the stand-in issued, the authorization code, the PKCE
verifier, the client secret and the file password. Exits 1 naming each file that holds one."""
import json
import os
import pathlib
import subprocess
import sys
import tempfile

source, build = sys.argv[1], sys.argv[2]
scale = int(sys.argv[3]) if len(sys.argv) > 3 else 1
with tempfile.TemporaryDirectory(prefix="demo-secrets-") as scratch:
    scratch = pathlib.Path(scratch)
    out, told = scratch / "out", scratch / "secrets.json"
    env = dict(os.environ, DEMO_OUT=str(out), DEMO_SECRETS=str(told))
    run = subprocess.run([f"{source}/Tools/run-demo", build], cwd=source, env=env, capture_output=True,
                         timeout=540 * scale)
    if run.returncode != 0:
        sys.exit(f"the demo failed ({run.returncode}):\n{run.stdout.decode()}\n{run.stderr.decode()}")

    run_secrets = json.loads(told.read_text())
    secrets = {"client secret": run_secrets["settings"]["ClientSecret"],
               "file password": run_secrets["settings"]["FileDecryptPassword"]}
    for n, session in enumerate(run_secrets["sessions"]):
        secrets[f"access token {n}"] = session["access_token"]
        secrets[f"refresh token {n}"] = session["refresh_token"]
    for request in run_secrets["requests"]:
        if request["requestLine"].startswith("POST /oauth/token "):
            body = json.loads(request["body"])
            for key in ("code", "code_verifier"):
                if body.get(key):
                    secrets[key] = body[key]
    for needed in ("code", "code_verifier", "access token 0", "refresh token 0"):
        if not secrets.get(needed):
            sys.exit(f"the run has no {needed}: the sign-in did not happen as the demo plays it")

    outputs = {"the demo's standard output": run.stdout, "the demo's standard error": run.stderr}
    for path in sorted(out.rglob("*")):
        if path.is_file():
            outputs[str(path.relative_to(scratch))] = path.read_bytes()
    found = [f"{where}: the {kind}" for where, content in outputs.items()
             for kind, secret in secrets.items() if secret.encode() in content]
    print(f"{len(outputs)} outputs searched for {len(secrets)} secrets")
    if found:
        sys.exit("secrets in the demo's outputs:\n  " + "\n  ".join(found))
