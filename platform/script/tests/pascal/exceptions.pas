program Exceptions;
{$mode delphi}
uses SysUtils;

var
  log: String;
  i: Integer;

procedure Fail(const msg: String);
begin
  raise Exception.Create(msg);
end;

function Safe(n: Integer): String;
begin
  try
    if n = 0 then
      Fail('zero');
    Result := 'ok ' + IntToStr(100 div n);
  except
    on E: Exception do
      Result := 'caught ' + E.Message;
  end;
end;

procedure Nested;
begin
  try
    try
      log := log + 'a';
      Fail('inner');
      log := log + 'b';
    finally
      log := log + 'c';
    end;
  except
    on E: Exception do
      log := log + 'd(' + E.Message + ')';
  end;
end;

procedure Reraise;
begin
  try
    Fail('first');
  except
    on E: Exception do
    begin
      log := log + 'r';
      raise;
    end;
  end;
end;

begin
  WriteLn(Safe(5));
  WriteLn(Safe(0));
  log := '';
  Nested;
  WriteLn(log);
  log := '';
  try
    Reraise;
  except
    on E: Exception do
      log := log + E.Message;
  end;
  WriteLn(log);
  try
    i := StrToInt('abc');
  except
    on E: EConvertError do
      WriteLn('convert ' + E.ClassName);
  end;
  try
    i := 0;
    i := 10 div i;
  except
    on E: EDivByZero do
      WriteLn('div ' + E.ClassName + ' ' + E.Message);
  end;
  try
    raise EConvertError.Create('custom');
  except
    on E: EDivByZero do
      WriteLn('wrong handler');
    on E: Exception do
      WriteLn(E.ClassName + ': ' + E.Message);
  end;
  try
    Fail('plain');
  except
    WriteLn('plain except');
  end;
  log := '';
  for i := 1 to 3 do
  begin
    try
      if i = 2 then Continue;
      log := log + IntToStr(i);
    finally
      log := log + 'f';
    end;
  end;
  WriteLn(log);
  try
    raise Exception.CreateFmt('value %d of %s', [42, 'x']);
  except
    on E: Exception do
      WriteLn(E.Message);
  end;
  try
    try
      Fail('kept');
    finally
      WriteLn('finally runs');
    end;
  except
    on E: Exception do
      WriteLn('then ' + E.Message);
  end;
end.
