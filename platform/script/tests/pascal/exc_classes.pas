program ExcClasses;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
type EMyError = class(Exception);
begin
  try
    StrToInt('x1');
  except
    on E: EConvertError do WriteLn('convert ' + E.ClassName);
    on E: Exception do WriteLn('other');
  end;
  try
    raise EMyError.Create('mine');
  except
    on E: EMyError do WriteLn('my ' + E.Message);
  end;
  try
    raise EMyError.CreateFmt('code %d', [42]);
  except
    on E: Exception do WriteLn(E.ClassName + ' ' + E.Message);
  end;
end.
