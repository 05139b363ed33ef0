program ExcBasic;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var i: Integer;
begin
  try
    WriteLn('try');
    raise Exception.Create('boom');
    WriteLn('not here');
  except
    on E: Exception do WriteLn('caught ' + E.Message);
  end;
  try
    try
      WriteLn('inner');
    finally
      WriteLn('finally');
    end;
  except
    WriteLn('no');
  end;
  try
    i := 0;
    i := 10 div i;
  except
    on E: EDivByZero do WriteLn(E.ClassName + ': ' + E.Message);
  end;
end.
